/*
 * Defines the body of a save file as a table of numbered blocks and supplies the functions that
 * fill, check, commit and rebuild them. Gathers turn live state into bytes. Checks work on the
 * bytes read back, refusing some faults with a reason and mending others in place, so they must
 * run before a commit copies those bytes into the globals. Rebuild functions then reload pictures,
 * masks and sounds from the names and flags now in the globals; the step numbers in the table give
 * their order, which differs from the file order. Compile-time assertions tie the table to the
 * fixed file size.
 */
#include "script/save_blocks.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "audio/movie.h"
#include "audio/movie_state.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "data/arc.h"
#include "data/fil.h"
#include "data/img.h"
#include "gfx/anim_plane.h"
#include "gfx/effect_anim.h"
#include "gfx/effect_anim_state.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/overlays.h"
#include "gfx/scene.h"
#include "gfx/screen_effects.h"
#include "gfx/surface.h"
#include "gfx/transition_mask.h"
#include "gfx/weather.h"
#include "script/chapter_title.h"
#include "script/commands_movie.h"
#include "script/commands_system.h"
#include "script/loader.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "text/name_entry.h"
#include "text/novel_state.h"
#include "ui/click_map.h"
#include "text/text_object.h"
#include "ui/click_map_state.h"
#include "ui/msg_buttons_state.h"

namespace {

// ---- checks --------------------------------------------------------------------------

template <size_t N>
bool Terminated(const char (&field)[N]) {
  // N comes from the array's type, so this works on a real char array member and not on a pointer.
  // The search stops at the field's end, which makes later use as a C string stay inside it.
  return std::memchr(field, 0, N) != nullptr;
}
// Turns down NaN as well as both infinities.
bool Finite(double d) { return std::isfinite(d); }

// Each check returns 0 with the reason of the first fault it meets.
#define SAVE_REQUIRE(cond, reason) \
  do {                             \
    if (!(cond)) {                 \
      *why = reason;               \
      return 0;                    \
    }                              \
  } while (0)

// Needs a terminator within the 17 stored bytes, so a name has at most 16 characters. That test
// comes before the copy is handed on as a C string.
int CheckScriptName(u8* b, const char** why) {
  char name[SCRIPT_MAX_NAME] = {};
  SAVE_REQUIRE(std::memchr(b, 0, 17) != nullptr, "the script name has no end");
  std::memcpy(name, b, 17);
  SAVE_REQUIRE(Scr_IsValidScriptName(name), "the script name is not a script name");
  return 1;
}

// The depth is checked first because it bounds the loop over the frames. Only frames below the
// depth must hold valid script names; what lies above may be left over from earlier calls.
int CheckCallStack(u8* b, const char** why) {
  auto* s = (ScriptCallStack*)b;
  SAVE_REQUIRE(s->depth <= (u32)SCRIPT_CALL_DEPTH, "the call depth is over 8");
  for (u32 i = 0; i < s->depth; ++i) {
    SAVE_REQUIRE(Terminated(s->frames[i].name), "a caller's script name has no end");
    SAVE_REQUIRE(Scr_IsValidScriptName(s->frames[i].name), "a caller's script name is not a script name");
  }
  // Frames above the depth were not checked, so their last byte is forced to 0. In the checked
  // frames this changes no name, as each already ends within its field.
  for (ScriptCallFrame& f : s->frames) f.name[SCRIPT_MAX_NAME - 1] = 0;
  return 1;
}

// This block is mended in place and never causes a refusal, hence the unused reason.
int CheckMessageState(u8* b, const char** why) {
  (void)why;
  Text_RepairMessageState((MessageState*)b);
  return 1;
}

// The enabled count may not exceed the count, which itself may not exceed the record array. The
// texts are checked in all the records, including those beyond the count.
int CheckChoices(u8* b, const char** why) {
  auto* c = (ChoiceBlock*)b;
  SAVE_REQUIRE(c->count <= (u32)CHOICE_MAX && c->enabledCount <= c->count, "the choice count is over 5");
  for (ChoiceRecord& r : c->records) {
    SAVE_REQUIRE(Terminated(r.text) && Terminated(r.scriptName), "a choice text has no end");
  }
  return 1;
}

int CheckBgm(u8* b, const char** why) {
  auto* m = (BgmState*)b;
  SAVE_REQUIRE(Terminated(m->name), "the music name has no end");
  // RebuildMusic gives the second stream the share 10 - balance, which would turn negative above
  // 10.
  SAVE_REQUIRE(m->balance <= 10, "the music balance is over 10");
  return 1;
}

// The block interleaves the two kinds of record: layer 0, plane 0, layer 1, plane 1 and so on. The
// walk must match GatherLayersAndPlanes and CommitLayersAndPlanes.
int CheckLayersAndPlanes(u8* b, const char** why) {
  for (int p = 0; p < LAYER_COUNT; ++p) {
    // The stride is one layer record plus one plane, so layer 2 starts after two such pairs.
    auto* r = (LayerRecord*)(b + (size_t)p * (sizeof(LayerRecord) + sizeof(AnimPlane)));
    auto* a = (AnimPlane*)((u8*)r + sizeof(LayerRecord));
    SAVE_REQUIRE(Terminated(r->name), "a layer name has no end");
    for (double d : {r->zoomX, r->zoomY, r->rotation, r->pivotX, r->pivotY, r->rotatedOffsetX, r->rotatedOffsetY,
                     r->zoomAnimStartX, r->zoomAnimTargetX, r->zoomAnimStartY, r->zoomAnimTargetY,
                     r->zoomAnimStartRotation, r->rotationDelta})
      SAVE_REQUIRE(Finite(d), "a layer holds a number that is not finite");
    SAVE_REQUIRE(Terminated(a->name), "a plane name has no end");
    for (const AnimObject& o : a->obj) {
      // A count may equal the number of cells, but the current cell is an index and has to stay
      // below it: with 100 cells, a count of 100 passes and a current cell of 100 does not.
      SAVE_REQUIRE(o.frameCount <= (u32)ANIM_CELL_COUNT, "an animation counts more than 100 cells");
      SAVE_REQUIRE(o.current >= 0 && o.current < ANIM_CELL_COUNT, "an animation cell is out of range");
      SAVE_REQUIRE(Finite(o.fraction), "an animation holds a number that is not finite");
    }
    // Cleared in the buffer, so that the commit brings no mask reference from the saving run into
    // this one. RebuildLayersAndPlanes reloads the layers afterwards.
    r->maskBlock = r->mask = r->zoomMaskBlock = r->zoomMask = 0;
  }
  return 1;
}

// The name has to end within its field because RebuildInset builds two file names from it. The
// mask fields are emptied here and the mask is loaded again there.
int CheckInset(u8* b, const char** why) {
  auto* ip = (InsetPanel*)b;
  SAVE_REQUIRE(Terminated(ip->name), "the inset picture name has no end");
  ip->maskBlock = ip->mask = 0;
  return 1;
}

// Checks the names of idle channels too, so the whole array can be committed as it stands.
int CheckSeChannels(u8* b, const char** why) {
  auto* ch = (SeChannelRecord*)b;
  for (int i = 0; i < SND_SE_CHANNELS; ++i) SAVE_REQUIRE(Terminated(ch[i].name), "an effect name has no end");
  return 1;
}

// Keeps the loaded flag as saved, since RebuildTransMask uses it to decide whether to read the
// mask again. Only the references to the old pixels are dropped.
int CheckTransMask(u8* b, const char** why) {
  auto* m = (TransitionMask*)b;
  SAVE_REQUIRE(Terminated(m->name), "the rule mask name has no end");
  m->block = m->pixels = 0;
  return 1;
}

// The name is the one thing that can refuse this block; the rest is mended in place before the
// commit.
int CheckWeather(u8* b, const char** why) {
  auto* w = (WeatherState*)b;
  SAVE_REQUIRE(Terminated(w->mask.name), "the weather mask name has no end");
  // Kinds, levels and particles out of their tables are harmless once repaired.
  Weather_RepairRecord(w);
  return 1;
}

// Goes through the whole array of entries, not just the first count ones, so a bad text in an
// unused entry also refuses the save.
int CheckHistory(u8* b, const char** why) {
  auto* h = (MessageHistory*)b;
  // A full history has a count equal to HISTORY_ENTRY_COUNT, so that value is allowed. The head is
  // an index and must stay below it.
  SAVE_REQUIRE(h->count >= 0 && h->count <= HISTORY_ENTRY_COUNT, "the history count is out of range");
  SAVE_REQUIRE(h->head >= 0 && h->head < HISTORY_ENTRY_COUNT, "the history head is out of range");
  for (MessageHistoryEntry& e : h->entries) {
    SAVE_REQUIRE(e.appendCount >= 0 && e.appendCount <= HISTORY_APPEND_MAX, "a history entry has too many parts");
    SAVE_REQUIRE(e.choiceCount >= 0 && e.choiceCount <= CHOICE_MAX, "a history entry has too many choices");
    SAVE_REQUIRE(e.ruby.count <= (u32)RUBY_MAX, "a history entry has too many readings");
    SAVE_REQUIRE(Terminated(e.name) && Terminated(e.text) && Terminated(e.voiceName) && Terminated(e.secondVoice.name),
                 "a history text has no end");
    for (HistoryAppend& a : e.appends)
      SAVE_REQUIRE(Terminated(a.voiceName) && Terminated(a.secondVoice.name), "a history voice name has no end");
    // Readings are cut at their last byte instead of being refused, so an unterminated reading
    // does not cost the player the save.
    for (RubyEntry& r : e.ruby.entries) r.reading[RUBY_READING_SIZE - 1] = 0;
  }
  return 1;
}

// Clears the mask references, as ClickMap_ReloadAfterLoad is called later to bring the map back.
int CheckClickMap(u8* b, const char** why) {
  auto* m = (ClickMapState*)b;
  SAVE_REQUIRE(Terminated(m->name), "the click map name has no end");
  m->maskBlock = m->mask = 0;
  return 1;
}

// RebuildPicture loads the picture again from this name, so the stored mask references are not
// carried over.
int CheckPicture(u8* b, const char** why) {
  auto* p = (MsgPicture*)b;
  SAVE_REQUIRE(Terminated(p->name), "the message picture name has no end");
  p->maskRaw = p->maskPixels = 0;
  return 1;
}

// Same arrangement as for the message picture: the name is kept for RebuildFace, the mask
// references are not.
int CheckFace(u8* b, const char** why) {
  auto* f = (FaceImage*)b;
  SAVE_REQUIRE(Terminated(f->name), "the face name has no end");
  f->maskRaw = f->maskPixels = 0;
  return 1;
}

int CheckScreenEffect(u8* b, const char** why) {
  auto* e = (ScreenEffectState*)b;
  SAVE_REQUIRE(e->kind >= 0 && e->kind <= 8, "the screen effect kind is out of range");
  SAVE_REQUIRE(e->position >= 0, "the screen effect position is negative");
  // A jitter table entry is an alpha; the kinds take their step position back into their
  // cycle themselves.
  for (u32& a : e->alphaTable) a = a > 255 ? 255 : a;
  return 1;
}

// The terminator must lie inside the slot, which leaves at most NAME_SLOT_SIZE - 1 bytes for the
// name itself.
int CheckPlayerName(u8* b, const char** why) {
  SAVE_REQUIRE(std::memchr(b, 0, NAME_SLOT_SIZE) != nullptr, "the player name has no end");
  return 1;
}

// Read as unsigned, so one comparison covers both ends: a stored -1 reads as 4294967295 and is
// refused.
int CheckMovieState(u8* b, const char** why) {
  u32 v;
  std::memcpy(&v, b, 4);
  SAVE_REQUIRE(v <= 4, "the movie state is out of range");
  return 1;
}

int CheckMovieName(u8* b, const char** why) {
  SAVE_REQUIRE(std::memchr(b, 0, MOVIE_NAME_SIZE) != nullptr, "the movie name has no end");
  return 1;
}

// Accepts -1 as well as 0 to 6 for the position. The mask references are dropped because
// RebuildPlaneOverlay loads the image again when the overlay is shown.
int CheckOverlay(u8* b, const char** why) {
  auto* o = (PlaneOverlay*)b;
  SAVE_REQUIRE(Terminated(o->name), "the overlay name has no end");
  SAVE_REQUIRE(o->position >= -1 && o->position <= 6, "the overlay position is out of range");
  o->maskBlock = o->mask = 0;
  return 1;
}

// All the slots are checked, named or not. RebuildLayerPictures puts the masks into
// g_LayerPictureBuffers, outside the saved records.
int CheckLayerPictures(u8* b, const char** why) {
  auto* p = (LayerPicture*)b;
  for (int i = 0; i < LAYER_PICTURE_COUNT; ++i) {
    SAVE_REQUIRE(Terminated(p[i].name), "a layer picture name has no end");
    p[i].maskBlock = p[i].mask = 0;
  }
  return 1;
}

// Passes the reason pointer on, so the callee reports its own fault in the same way as the checks
// above.
int CheckEffAnim(u8* b, const char** why) { return EffAnim_CheckSaved(*(const EffAnimSaveRecord*)b, why); }

int CheckTextObject(u8* b, const char** why) {
  auto* t = (TextObjectSaveRecord*)b;
  SAVE_REQUIRE(Terminated(t->text), "the text object's text has no end");
  return 1;
}

#undef SAVE_REQUIRE

// ---- computed blocks -----------------------------------------------------------------

void GatherSerial(u8* out, const SaveWriteContext& ctx) { std::memcpy(out, &ctx.now, 4); }
// The name field holds 17 bytes; a longer name was refused before writing began.
void GatherScriptName(u8* out, const SaveWriteContext&) { std::memcpy(out, g_Script.name, 17); }
// Stores a position relative to the script body, not a pointer, so it still holds when the body is
// loaded at another address. CommitReadOffset turns it back.
void GatherReadOffset(u8* out, const SaveWriteContext&) {
  const u32 offset = Scr_ReadOffset();
  std::memcpy(out, &offset, 4);
}
// Merges two separate global arrays into one run of bytes. Changing the order here without
// changing the check and the commit would make them read one record type as the other.
void GatherLayersAndPlanes(u8* out, const SaveWriteContext&) {
  for (int p = 0; p < LAYER_COUNT; ++p) {
    std::memcpy(out, &g_Layers[p], sizeof(LayerRecord));
    out += sizeof(LayerRecord);
    std::memcpy(out, &g_AnimPlanes[p], sizeof(AnimPlane));
    out += sizeof(AnimPlane);
  }
}
// The record starts zeroed, so a member that Fog_Save leaves unset goes into the file as zero and
// not as stack contents.
void GatherFog(u8* out, const SaveWriteContext&) {
  FogSaveRecord r{};
  Fog_Save(&r);
  std::memcpy(out, &r, sizeof r);
}
// Fills a fresh record from the running animations. On loading, the block is copied into
// g_EffAnimRecord, from which RebuildEffAnim restarts them.
void GatherEffAnim(u8* out, const SaveWriteContext&) {
  EffAnimSaveRecord r;
  EffAnim_SaveState(&r);
  std::memcpy(out, &r, sizeof r);
}
// The novel state is collected through a function and has no live record in the table, so
// CommitNovel has to hand it back the same way.
void GatherNovel(u8* out, const SaveWriteContext&) {
  const NovelState s = Novel_GatherState();
  std::memcpy(out, &s, sizeof s);
}
// Asks for the position at the moment of saving. On loading it lands in g_MovieSavedTime, a
// different variable from the one it came from.
void GatherMoviePosition(u8* out, const SaveWriteContext&) {
  const u64 pos = Movie_CurrentPosition();
  std::memcpy(out, &pos, 8);
}
// Packs only the leading RETICLE_SAVED_SIZE bytes of each marker, so the stride in the file is
// that size and not sizeof(ReticleMarker): 6 markers of 16 bytes make 96.
void GatherReticles(u8* out, const SaveWriteContext&) {
  for (const ReticleMarker& m : g_ReticleMarkers) {
    std::memcpy(out, &m, RETICLE_SAVED_SIZE);
    out += RETICLE_SAVED_SIZE;
  }
}
// A group's start time is written as the time it has run (signed: a group whose delay
// put its start after the reference stores a negative value).
void GatherGroup(u8* out, const LayerMotionGroup& g, const SaveWriteContext& ctx) {
  // Works on a copy, so that saving does not disturb a group that is still running.
  LayerMotionGroup copy = g;
  // With the reference at 5000, a start at 4200 is stored as 800. A start at 5300 gives -300, kept
  // as 4294966996 in the unsigned field; RebuildGroups undoes both with the same wrapping
  // subtraction.
  copy.startTime = (u32)(i32)(ctx.groupReference - g.startTime);
  std::memcpy(out, &copy, sizeof copy);
}
// The table's gather signature has no room for a group, so each group gets its own wrapper.
void GatherMotionGroup(u8* out, const SaveWriteContext& ctx) { GatherGroup(out, g_LayerMotionGroup, ctx); }
void GatherZoomGroup(u8* out, const SaveWriteContext& ctx) { GatherGroup(out, g_LayerZoomGroup, ctx); }
// Paired with CommitTextObject. The object is saved through a record of its own, so the file does
// not depend on how the object is held in memory.
void GatherTextObject(u8* out, const SaveWriteContext&) {
  TextObjectSaveRecord r;
  TextObj_Save(&r);
  std::memcpy(out, &r, sizeof r);
}
// Copies a fixed number of bytes whatever the title's length, as the block's size in the file may
// not vary.
void GatherChapterTitle(u8* out, const SaveWriteContext&) {
  std::memcpy(out, g_ChapterTitle, SAVE_CHAPTER_TITLE_BYTES);
}

// ---- commits -------------------------------------------------------------------------

void CommitNothing(const u8*) {}
// Needs the script body to be in place already, since the offset only has a meaning within it.
void CommitReadOffset(const u8* b) {
  u32 offset;
  std::memcpy(&offset, b, 4);
  Scr_SetReadOffset(offset);  // checked against the body before the commit
}
// Mirrors GatherLayersAndPlanes record for record. The mask references are already 0 here, because
// the check cleared them in this same buffer.
void CommitLayersAndPlanes(const u8* b) {
  for (int p = 0; p < LAYER_COUNT; ++p) {
    std::memcpy(&g_Layers[p], b, sizeof(LayerRecord));
    b += sizeof(LayerRecord);
    std::memcpy(&g_AnimPlanes[p], b, sizeof(AnimPlane));
    b += sizeof(AnimPlane);
  }
}
// Goes through Novel_ApplyState, the counterpart of the call in GatherNovel, and not through a
// plain copy into a global.
void CommitNovel(const u8* b) {
  NovelState s;
  std::memcpy(&s, b, sizeof s);
  Novel_ApplyState(s);
}
// The reopen after the load seeks to it (Scr_ReopenSavedMovie).
void CommitMoviePosition(const u8* b) { std::memcpy(&g_MovieSavedTime, b, 8); }
void CommitReticles(const u8* b) {
  for (ReticleMarker& m : g_ReticleMarkers) {
    // Stops a move that was under way before the load. This comes before the copy, so the saved
    // bytes have the last word wherever they cover a field.
    m.move.active = m.move.position = m.move.period = 0;
    std::memcpy(&m, b, RETICLE_SAVED_SIZE);
    b += RETICLE_SAVED_SIZE;
  }
}
// Copied into a local record first, so Fog_Load gets a proper object and not a pointer into the
// file buffer.
void CommitFog(const u8* b) {
  FogSaveRecord r;
  std::memcpy(&r, b, sizeof r);
  Fog_Load(r);
}
// The text was found to end within its field by CheckTextObject, so the record can be handed over
// as it is.
void CommitTextObject(const u8* b) {
  TextObjectSaveRecord r;
  std::memcpy(&r, b, sizeof r);
  TextObj_Load(r);
}
void CommitChapterTitle(const u8* b) {
  // The whole array is cleared first, so nothing of the former title remains after the saved
  // bytes.
  std::memset(g_ChapterTitle, 0, sizeof g_ChapterTitle);
  std::memcpy(g_ChapterTitle, b, SAVE_CHAPTER_TITLE_BYTES);
}

// ---- rebuild steps -------------------------------------------------------------------

int Missing(SaveRebuild& rb, const char* name) {
  // Cuts a name that is too long to fit and still terminates it. The 0 returned is the failure
  // result of a rebuild step, so callers can report and leave in one statement.
  std::snprintf(rb.missing, sizeof rb.missing, "%s", name);
  return 0;
}

// A background or panel movie plays on from its saved position. One that cannot be opened
// any more is dropped rather than costing the player the load.
int RebuildMovie(SaveRebuild&) {
  Scr_ReopenSavedMovie();
  return 1;
}

// Clears what is left of the old message before drawing the loaded one. The order matters: flags
// first, then the empty text surface and its alpha, and the redraw last, or old glyphs would
// remain under the new text.
int RebuildMessage(SaveRebuild&) {
  Glyph_ListClear();
  MessageState& m = g_MessageState;
  // These flags came in with the committed block. They are reset so that a game saved while
  // skipping does not go on skipping after the load.
  m.skipMode = m.readSkip = m.skipCancelled = m.skipAfterChoice = 0;
  m.hiddenByUser = 0;
  m.alreadyRead = 1;
  Hilite_RefreshMsgButtonStates();
  // The history block was committed with its open flag as saved; the backlog is closed here
  // whatever it held.
  g_MessageHistory.backlogOpen = 0;
  if (GfxSurface* text = Gfx_SlotSurface(SLOT_MESSAGE_TEXT)) Gfx_FillSurface(text, 0);
  // One alpha byte per pixel of the message window. The buffer and the surface above may not
  // exist, so each is tested on its own.
  if (g_MsgTextAlpha) std::memset(g_MsgTextAlpha, 0, (size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT);
  Msg_RebuildTextImage(0);
  return 1;
}

// Reloads each layer's pictures from its saved name, then puts back what the reload overwrites. It
// stops at the first layer that fails, leaving the ones before it reloaded.
int RebuildLayersAndPlanes(SaveRebuild& rb) {
  for (int p = 0; p < LAYER_COUNT; ++p) {
    LayerRecord& r = g_Layers[p];
    // Marks a zoomed layer to be zoomed again, as the reload brings back the plain picture.
    if (r.zoomed) r.rezoom = 1;
    // The plane image reload rewrites the frame records; their placement stays as saved.
    i32 keptX[ANIM_PLANE_MAX_FRAMES], keptY[ANIM_PLANE_MAX_FRAMES];
    // Must be taken before Scene_ReloadLayer runs. The placements are put back at the end of this
    // pass, after the objects have been restarted.
    for (int i = 0; i < ANIM_PLANE_MAX_FRAMES; ++i) {
      keptX[i] = (i32)g_AnimPlanes[p].frames[i].x;
      keptY[i] = (i32)g_AnimPlanes[p].frames[i].y;
    }
    // A layer that is neither animated nor named has nothing to load and is passed over.
    if ((r.animated || r.name[0]) && !Scene_ReloadLayer(p, 1)) return Missing(rb, r.name);
    AnimPlane& a = g_AnimPlanes[p];
    for (AnimObject& o : a.obj) {
      if (!o.playing) continue;
      // A playing animation does not resume in mid-cycle: it starts from its first cell, 500 clock
      // units after the load's time, so a load at 10000 starts it at 10500.
      o.current = 0;
      o.startTime = rb.now + 500;
    }
    for (int i = 0; i < ANIM_PLANE_MAX_FRAMES; ++i) {
      a.frames[i].x = (u32)keptX[i];
      a.frames[i].y = (u32)keptY[i];
    }
  }
  return 1;
}

// The name with ".msk" is made only for the report; the loader is given the bare name.
int RebuildTransMask(SaveRebuild& rb) {
  if (!g_TransMask.loaded) return 1;
  char name[32];
  std::snprintf(name, sizeof name, "%s.msk", g_TransMask.name);
  // Read at the rule masks' size only: one of another size counts as missing.
  if (Trans_LoadRuleMask(g_TransMask.name) != 1) {
    // Frees the mask before reporting, so a failed read does not leave one half set up.
    Trans_FreeMask();
    return Missing(rb, name);
  }
  return 1;
}

// The name decides whether there is a panel to restore; an empty one means none. A picture that
// fails to load ends the step, while the mask call has no effect on the result.
int RebuildInset(SaveRebuild& rb) {
  InsetPanel& ip = g_InsetPanel;
  if (!ip.name[0]) return 1;
  char kel[32], msk[32];
  std::snprintf(kel, sizeof kel, "%s.kel", ip.name);
  std::snprintf(msk, sizeof msk, "%s.msk", ip.name);
  if (!Img_LoadFramesToSurface(SLOT_INSET_PANEL, ip.frame, Arc_SelectImageArchive(kel), kel, 0))
    return Missing(rb, kel);
  Scene_LoadInsetPanelMask(msk, ip.info.width, ip.info.height);
  return 1;
}

// A frame number that names no frame, or a frame picture that is missing, shows none.
int RebuildScreenFrame(SaveRebuild&) {
  // The frame number lives in a script variable, which is why this step belongs to the block of
  // script variables and has to run after they are committed.
  Overlay_SelectFrame(Scr_GetVar(VAR_SCREEN_FRAME));
  return 1;
}

int RebuildPlaneOverlay(SaveRebuild& rb) {
  PlaneOverlay& o = g_PlaneOverlay;
  if (!o.shown) return 1;
  char name[PLANE_OVERLAY_NAME_SIZE];
  // Works from a copy, so neither the load nor the report of a failure depends on what the loader
  // does to g_PlaneOverlay.
  std::memcpy(name, o.name, sizeof name);
  if (!Overlay_LoadImage(o.position, name)) return Missing(rb, name);
  return 1;
}

// The record comes back with the commit, but the counter must be armed again. An idle pulse is
// left alone.
int RebuildPulse(SaveRebuild&) {
  if (g_ScreenPulse.active) Fx_ArmPulseCounter(g_ScreenPulse.period);
  return 1;
}

// Position and name are taken out of the record before the loaded flag is dropped and the picture
// requested afresh. The same name then serves for the report if the load fails.
int RebuildPicture(SaveRebuild& rb) {
  if (!g_MsgPicture.loaded) return 1;
  char name[sizeof g_MsgPicture.name];
  std::memcpy(name, g_MsgPicture.name, sizeof name);
  const i32 x = g_MsgPicture.x, y = g_MsgPicture.y;
  g_MsgPicture.loaded = 0;
  if (!Msg_LoadPicture(x, y, name)) return Missing(rb, name);
  return 1;
}

// A click-map that cannot be loaded again stays closed; the load goes on.
int RebuildClickMap(SaveRebuild&) {
  ClickMap_ReloadAfterLoad();
  return 1;
}

// The copy of the name is essential: the next step empties the whole record, and Face_Load would
// otherwise be given an empty name.
int RebuildFace(SaveRebuild& rb) {
  if (!g_FaceImage.loaded) return 1;
  char name[sizeof g_FaceImage.name];
  std::memcpy(name, g_FaceImage.name, sizeof name);
  g_FaceImage = {};
  if (!Face_Load(name)) return Missing(rb, name);
  return 1;
}

// The groups were saved with the time they had run. A group that is not running has no
// use for its start time; it is put back the same way, so that a save, a load and a save
// again at one moment give the same bytes.
int RebuildGroups(SaveRebuild& rb) {
  // With the clock at 90000, a stored 800 gives 89200 and a stored -300 gives 90300, a start still
  // ahead. Both groups are handled in one step, so the zoom group's block has no step of its own.
  // Running this twice would put the stored values back.
  for (LayerMotionGroup* g : {&g_LayerMotionGroup, &g_LayerZoomGroup}) g->startTime = rb.now - g->startTime;
  return 1;
}

// The block was committed into g_EffAnimRecord; the definitions come back from their files.
int RebuildEffAnim(SaveRebuild& rb) { return EffAnim_LoadState(g_EffAnimRecord, rb.now); }

// The mask's name stays readable after a failed restore, as the report uses it.
int RebuildWeatherMask(SaveRebuild& rb) {
  if (!Weather_RestoreAfterLoad()) return Missing(rb, g_Weather.mask.name);
  return 1;
}

// Starts the same piece on both music streams and divides the volume between them. At a setting of
// 100 and a balance of 3, stream 0 gets 30 and stream 1 gets 70. When nothing was playing or the
// music is muted, both are stopped, so the music from before the load does not run on.
int RebuildMusic(SaveRebuild&) {
  const BgmState& m = g_BgmState;
  if (m.playing && !g_Settings.Mute[19]) {
    const i32 v = g_Settings.Volume[19];
    const i32 balance = (i32)m.balance;
    Bgm_Play(0, m.name, (i32)(v * balance * 0.1), 0, 0, (i32)m.loopCount, 0);
    Bgm_Play(1, m.name, (i32)(v * (10 - balance) * 0.1), 0, 0, (i32)m.loopCount, 0);
  } else {
    Bgm_Stop(0);
    Bgm_Stop(1);
  }
  return 1;
}

// Silences everything from before the load, then restarts only the effects that still matter:
// endless ones and ones whose end is being waited for. A one-shot sound that nothing waits for is
// not repeated.
int RebuildEffects(SaveRebuild&) {
  Se_StopAll();
  for (VoiceLineState& v : g_VoiceLines) v.playing = v.lipSyncLinked = 0;
  Voice_FadeOut(-1);
  for (int c = 0; c < SND_SE_CHANNELS; ++c) {
    SeChannelRecord& ch = g_SeChannels[c];
    if (ch.active && (ch.endless || ch.waitEnd)) {
      if (g_Settings.Mute[20]) {
        // With effects muted no sound is started, so there is no end to wait for and the wait is
        // dropped.
        ch.waitEnd = 0;
      } else {
        // The setting is scaled by the channel's volume in tenths: a setting of 100 and a channel
        // volume of 7 give 70. An endless effect passes -1 and a single one 0.
        Snd_PlaySeOrVoice(c, ch.name, 0, (i32)(g_Settings.Volume[20] * ch.volume * 0.1), ch.endless ? -1 : 0, 0, 0, 0,
                          g_Settings.DisablePan ? 0 : ch.pan, (u32)ch.reverb);
      }
    }
    // The effect restarts without a fade, so a wait for the end of one is dropped.
    if (ch.active) ch.waitFade = 0;
  }
  return 1;
}

// Brings back the picture and its mask for each named slot; both are required, and the first that
// fails is reported by its file name.
int RebuildLayerPictures(SaveRebuild& rb) {
  for (int i = 0; i < LAYER_PICTURE_COUNT; ++i) {
    LayerPicture& p = g_LayerPictures[i];
    if (!p.name[0]) continue;
    char kel[32], msk[32];
    std::snprintf(kel, sizeof kel, "%s.kel", p.name);
    std::snprintf(msk, sizeof msk, "%s.msk", p.name);
    if (!Img_LoadToSurface(SLOT_LAYER_PICTURE_FIRST + i, 1, Arc_SelectImageArchive(kel), kel, 0))
      return Missing(rb, kel);
    i32 w = 0, h = 0;
    // The picture has to be on its surface by now, because its size there decides which size the
    // mask must have.
    Gfx_GetSurfaceSize(SLOT_LAYER_PICTURE_FIRST + i, &w, &h);
    LayerPictureBuffers& b = g_LayerPictureBuffers[i];
    if (!Img_LoadMaskOfSize(Arc_SelectImageArchive(msk), msk, 1, (u32)w, (u32)h, 0, &b.maskRaw, &b.mask))
      return Missing(rb, msk);
  }
  return 1;
}

}  // namespace

// The table. live: the record written and committed raw; gather/commit for the rest.
// Rebuild steps follow the order in which resources must come back: the script first,
// then the message, the layers with their planes, the masks and pictures, sounds last.
constexpr SaveBlock SAVE_BLOCKS[] = {
    // index, record, size, live, gather, check, commit, rebuildStep, rebuild
    {1, "serial", 4, nullptr, GatherSerial, nullptr, CommitNothing, 0, nullptr},
    {2, "script name", 17, nullptr, GatherScriptName, CheckScriptName, CommitNothing, 0, nullptr},
    {3, "read offset", 4, nullptr, GatherReadOffset, nullptr, CommitReadOffset, 0, nullptr},
    {4, "ScriptCallStack", sizeof(ScriptCallStack), &g_ScriptCallStack, nullptr, CheckCallStack, nullptr, 0, nullptr},
    {5, "novel flag at window open", 4, &g_MsgWindowNovelAtOpen, nullptr, nullptr, nullptr, 0, nullptr},
    {6, "MessageState", sizeof(MessageState), &g_MessageState, nullptr, CheckMessageState, nullptr, 23, RebuildMessage},
    {7, "ChoiceBlock", sizeof(ChoiceBlock), &g_ChoiceBlock, nullptr, CheckChoices, nullptr, 0, nullptr},
    {8, "BgmState", sizeof(BgmState), &g_BgmState, nullptr, CheckBgm, nullptr, 37, RebuildMusic},
    {9, "g_LayerLoadEffect", sizeof g_LayerLoadEffect, g_LayerLoadEffect, nullptr, nullptr, nullptr, 0, nullptr},
    {10, "LayerRecord + AnimPlane x 7", LAYER_COUNT*(sizeof(LayerRecord) + sizeof(AnimPlane)), nullptr,
     GatherLayersAndPlanes, CheckLayersAndPlanes, CommitLayersAndPlanes, 26, RebuildLayersAndPlanes},
    {11, "InsetPanel", sizeof(InsetPanel), &g_InsetPanel, nullptr, CheckInset, nullptr, 30, RebuildInset},
    {12, "SeChannelRecord x 5", sizeof g_SeChannels, g_SeChannels, nullptr, CheckSeChannels, nullptr, 40,
     RebuildEffects},
    {13, "TransitionMask", sizeof(TransitionMask), &g_TransMask, nullptr, CheckTransMask, nullptr, 29,
     RebuildTransMask},
    {14, "WeatherState", sizeof(WeatherState), &g_Weather, nullptr, CheckWeather, nullptr, 35, RebuildWeatherMask},
    {15, "g_LayerAnimated", sizeof g_LayerAnimated, g_LayerAnimated, nullptr, nullptr, nullptr, 0, nullptr},
    {16, "MessageHistory", sizeof(MessageHistory), &g_MessageHistory, nullptr, CheckHistory, nullptr, 0, nullptr},
    {17, "ClickMapState", sizeof(ClickMapState), &g_ClickMap, nullptr, CheckClickMap, nullptr, 39, RebuildClickMap},
    {18, "MsgPicture", sizeof(MsgPicture), &g_MsgPicture, nullptr, CheckPicture, nullptr, 32, RebuildPicture},
    {19, "FaceImage", sizeof(FaceImage), &g_FaceImage, nullptr, CheckFace, nullptr, 33, RebuildFace},
    {20, "ScreenEffectState", sizeof(ScreenEffectState), &g_ScreenEffect, nullptr, CheckScreenEffect, nullptr, 0,
     nullptr},
    {21, "g_CameraMode", 4, &g_CameraMode, nullptr, nullptr, nullptr, 0, nullptr},
    {22, "ScreenPulse", sizeof(ScreenPulse), &g_ScreenPulse, nullptr, nullptr, nullptr, 36, RebuildPulse},
    {23, "g_CameraCentre", sizeof(ScenePoint), &g_CameraCentre, nullptr, nullptr, nullptr, 0, nullptr},
    {24, "g_ZoomCentre", sizeof(ScenePoint), &g_ZoomCentre, nullptr, nullptr, nullptr, 0, nullptr},
    {25, "g_ZoomCentreTarget", sizeof(ScenePoint), &g_ZoomCentreTarget, nullptr, nullptr, nullptr, 0, nullptr},
    {26, "player name", NAME_SLOT_SIZE, g_PlayerName, nullptr, CheckPlayerName, nullptr, 0, nullptr},
    {27, "NovelState", sizeof(NovelState), nullptr, GatherNovel, nullptr, CommitNovel, 0, nullptr},
    {28, "g_MovieState", 4, &g_MovieState, nullptr, CheckMovieState, nullptr, 38, RebuildMovie},
    {29, "movie position", 8, nullptr, GatherMoviePosition, nullptr, CommitMoviePosition, 0, nullptr},
    {30, "movie name", MOVIE_NAME_SIZE, g_MovieName, nullptr, CheckMovieName, nullptr, 0, nullptr},
    {31, "PlaneOverlay", sizeof(PlaneOverlay), &g_PlaneOverlay, nullptr, CheckOverlay, nullptr, 28,
     RebuildPlaneOverlay},
    {32, "g_PlayTimeGame", 4, &g_PlayTimeGame, nullptr, nullptr, nullptr, 0, nullptr},
    {33, "ReticleMarker x 6 (first 16 bytes)", RETICLE_MARKER_COUNT* RETICLE_SAVED_SIZE, nullptr, GatherReticles,
     nullptr, CommitReticles, 0, nullptr},
    {34, "g_LayerMotionGroup", sizeof(LayerMotionGroup), &g_LayerMotionGroup, GatherMotionGroup, nullptr, nullptr, 34,
     RebuildGroups},
    {35, "g_LayerZoomGroup", sizeof(LayerMotionGroup), &g_LayerZoomGroup, GatherZoomGroup, nullptr, nullptr, 0,
     nullptr},
    {36, "LayerPicture x 6", sizeof g_LayerPictures, g_LayerPictures, nullptr, CheckLayerPictures, nullptr, 42,
     RebuildLayerPictures},
    {37, "EffAnimSaveRecord", sizeof(EffAnimSaveRecord), &g_EffAnimRecord, GatherEffAnim, CheckEffAnim, nullptr, 36,
     RebuildEffAnim},
    {38, "TextObjectSaveRecord", sizeof(TextObjectSaveRecord), nullptr, GatherTextObject, CheckTextObject,
     CommitTextObject, 0, nullptr},
    {39, "FogSaveRecord", sizeof(FogSaveRecord), nullptr, GatherFog, nullptr, CommitFog, 0, nullptr},
    {40, "g_SaveForbidden", 4, &g_SaveForbidden, nullptr, nullptr, nullptr, 0, nullptr},
    {41, "g_ScriptVars", sizeof g_ScriptVars, g_ScriptVars, nullptr, nullptr, nullptr, 31, RebuildScreenFrame},
    {42, "chapter title", SAVE_CHAPTER_TITLE_BYTES, nullptr, GatherChapterTitle, nullptr, CommitChapterTitle, 0,
     nullptr},
};
// Worked out from the table, so adding a block needs no second change here.
const int SAVE_BLOCK_COUNT = (int)(sizeof SAVE_BLOCKS / sizeof SAVE_BLOCKS[0]);

namespace {
// Adds up the block sizes, with or without the optional range. It is constexpr so that the
// assertions below can use it while Save_BlockTableSize calls it at run time. The two totals
// differ by 1,343 bytes, the size of the three optional blocks.
constexpr u32 TableSize(bool withOptional) {
  u32 total = 0;
  for (const SaveBlock& b : SAVE_BLOCKS)
    if (withOptional || b.index < SAVE_OPTIONAL_FIRST || b.index > SAVE_OPTIONAL_LAST) total += b.size;
  return total;
}
// Requires row i to hold index i + 1. With that, a block's number also gives its place in the
// table, and a row that is doubled, left out or moved stops the build.
constexpr bool InFileOrder() {
  for (int i = 0; i < (int)(sizeof SAVE_BLOCKS / sizeof SAVE_BLOCKS[0]); ++i)
    if (SAVE_BLOCKS[i].index != i + 1) return false;
  return true;
}
}  // namespace
// A change to the size of a saved structure fails here at compile time, before it could shift the
// later blocks in the file.
static_assert(TableSize(true) == SAVE_BODY_SIZE, "every block: 2,148,728 bytes");
static_assert(TableSize(false) == SAVE_BODY_SIZE_NO_OPTIONAL, "without blocks 37..39: 2,147,385 bytes");
static_assert(InFileOrder(), "blocks 1..42 in file order");

// Takes any non-zero value as a request for the full size.
u32 Save_BlockTableSize(int withOptional) { return TableSize(withOptional != 0); }
