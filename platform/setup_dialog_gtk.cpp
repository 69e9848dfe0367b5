// The start-up dialog on GTK 3, shown before the game window exists. The engine owns the
// rules (labels, slider range, what is stored); this file only lays out the controls,
// mirrors them into PlatSetupDialogState and calls the engine's hooks when they change.
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/backend.h"

namespace {

// Builds a modal GTK dialog from the texts and lists of a PlatSetupDialog, runs it and returns the
// answer. A Dialog on the stack ties the controls to that structure, and its address is the user
// data of the signal handlers. When the monitor or the slider changes, the handler copies the
// controls into the state, lets the engine's hook work on it and writes the state back. The
// applying flag stops that write from starting the cycle again. After the dialog ends the controls
// are read once more, whatever the answer was.
struct Dialog {
  PlatSetupDialog* d = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* fullScreen = nullptr;
  GtkWidget* windowed = nullptr;
  GtkWidget* monitors = nullptr;
  GtkWidget* slider = nullptr;
  GtkWidget* sizeLabel = nullptr;
  GtkWidget* aspectLabel = nullptr;
  GtkWidget* resolutionLabel = nullptr;
  GtkWidget* fit = nullptr;
  GtkWidget* pad = nullptr;
  GtkWidget* vsync = nullptr;
  GtkWidget* useCv = nullptr;
  GtkWidget* disableDialog = nullptr;
  bool applying = false;  // writing the state into the controls: their signals are ours
};

// Texts arrive as Shift-JIS and GTK takes UTF-8. The returned temporary lives until the end of the
// full expression, so its c_str() may be passed straight to a GTK call.
std::string U(const std::string& sjis) { return Plat_SjisToUtf8(sjis); }

bool Checked(GtkWidget* w) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) != FALSE; }

// A combo box with nothing selected gives -1. The windowed button is not read, because it is the
// opposite of fullScreen.
void ReadControls(Dialog* g) {
  PlatSetupDialogState& s = g->d->state;
  s.fullScreen = Checked(g->fullScreen) ? 1 : 0;
  s.monitor = gtk_combo_box_get_active(GTK_COMBO_BOX(g->monitors));
  s.sliderPos = (int)gtk_range_get_value(GTK_RANGE(g->slider));
  s.fitMode = gtk_combo_box_get_active(GTK_COMBO_BOX(g->fit));
  s.padMode = gtk_combo_box_get_active(GTK_COMBO_BOX(g->pad));
  s.vsync = Checked(g->vsync) ? 1 : 0;
  s.useCv = Checked(g->useCv) ? 1 : 0;
  s.disableDialog = Checked(g->disableDialog) ? 1 : 0;
}

void ApplyControls(Dialog* g) {
  const PlatSetupDialogState& s = g->d->state;
  // GTK emits the change signals from inside the calls below, so the flag has to cover all of
  // them.
  g->applying = true;
  // Activating one radio button releases the other, so the chosen one is switched on and neither
  // is switched off.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.fullScreen ? g->fullScreen : g->windowed), TRUE);
  gtk_combo_box_set_active(GTK_COMBO_BOX(g->monitors), s.monitor);
  // A range of one position still needs two ends for GTK; the slider is then insensitive.
  const int max = s.sliderMax > 0 ? s.sliderMax : 0;
  // The range has to be set before the value, as GTK clamps a value to the current range: in the
  // initial range of 0 to 1, position 7 would become 1.
  gtk_range_set_range(GTK_RANGE(g->slider), 0, max > 0 ? max : 1);
  gtk_range_set_value(GTK_RANGE(g->slider), s.sliderPos);
  gtk_widget_set_sensitive(g->slider, max > 0);
  gtk_label_set_text(GTK_LABEL(g->sizeLabel), U(s.sizeLabel).c_str());
  gtk_label_set_text(GTK_LABEL(g->aspectLabel), U(s.aspectLabel).c_str());
  gtk_label_set_text(GTK_LABEL(g->resolutionLabel), U(s.resolutionLabel).c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(g->fit), s.fitMode);
  gtk_combo_box_set_active(GTK_COMBO_BOX(g->pad), s.padMode);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g->vsync), s.vsync ? TRUE : FALSE);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g->useCv), s.useCv ? TRUE : FALSE);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g->disableDialog), s.disableDialog ? TRUE : FALSE);
  g->applying = false;
}

void OnMonitorChanged(GtkComboBox*, gpointer p) {
  Dialog* g = (Dialog*)p;
  if (g->applying) return;
  // Reads all controls, not just the monitor. The check boxes and the other combo boxes have no
  // handlers, so without this ApplyControls would set them back to their older values.
  ReadControls(g);
  if (g->d->onMonitorChanged) g->d->onMonitorChanged(&g->d->state);
  // The hook may have changed the labels, the slider range or its position; this brings them on
  // screen.
  ApplyControls(g);
}

void OnSliderMoved(GtkRange*, gpointer p) {
  Dialog* g = (Dialog*)p;
  if (g->applying) return;
  ReadControls(g);
  if (g->d->onSliderMoved) g->d->onSliderMoved(&g->d->state);
  ApplyControls(g);
}

// The hidden safe-mode button has no place on screen; Ctrl+Shift+S presses it.
gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer p) {
  Dialog* g = (Dialog*)p;
  // Only Ctrl, Shift and Alt count, so Caps Lock and Num Lock do not disturb the shortcut. Both
  // cases of the letter are accepted, since Caps Lock together with Shift can give the small one.
  const guint mods = e->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  if ((e->keyval == GDK_KEY_S || e->keyval == GDK_KEY_s) && mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
    // Ends gtk_dialog_run with the same response that the hidden button carries.
    gtk_dialog_response(GTK_DIALOG(g->window), PLAT_DIALOG_SAFE_MODE);
    return TRUE;
  }
  // Lets GTK handle the key as usual.
  return FALSE;
}

GtkWidget* Label(const std::string& sjis) {
  GtkWidget* l = gtk_label_new(U(sjis).c_str());
  gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
  return l;
}

GtkWidget* Combo(const std::vector<std::string>& items) {
  GtkWidget* c = gtk_combo_box_text_new();
  // Items go in list order, so the index of the active item is also the index in the engine's
  // list.
  for (const std::string& it : items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c), U(it).c_str());
  return c;
}

// A text that was not supplied gives an empty label instead of a read past the end.
std::string Text(const PlatSetupDialog* d, size_t i) { return i < d->staticTexts.size() ? d->staticTexts[i] : ""; }

}  // namespace

// Major version in the high half, minor in the low: 3.24 gives 0x00030018. It is the version of
// the library at run time, not that of the headers.
u32 PlatGtk_Version() { return (gtk_get_major_version() << 16) | gtk_get_minor_version(); }

int PlatGtk_RunSetupDialog(PlatSetupDialog* d) {
  // Unlike gtk_init, this returns when there is no display instead of ending the program, so the
  // caller can go on without the dialog.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "start-up dialog: GTK cannot open the display; the stored settings are used\n");
    return PLAT_DIALOG_UNAVAILABLE;
  }
  Dialog g;
  g.d = d;
  g.window = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(g.window), U(d->title).c_str());
  gtk_window_set_resizable(GTK_WINDOW(g.window), FALSE);
  gtk_window_set_position(GTK_WINDOW(g.window), GTK_WIN_POS_CENTER);
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(g.window), U(d->okText).c_str(), PLAT_DIALOG_OK);
  gtk_dialog_add_button(GTK_DIALOG(g.window), U(d->cancelText).c_str(), PLAT_DIALOG_CANCEL);
  GtkWidget* safe = gtk_dialog_add_button(GTK_DIALOG(g.window), U(d->safeModeText).c_str(), PLAT_DIALOG_SAFE_MODE);
  // Without this the gtk_widget_show_all below would make the button visible again.
  gtk_widget_set_no_show_all(safe, TRUE);
  gtk_widget_hide(safe);
  gtk_dialog_set_default_response(GTK_DIALOG(g.window), PLAT_DIALOG_OK);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 10);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(g.window))), box, TRUE, TRUE, 0);

  gtk_box_pack_start(GTK_BOX(box), Label(Text(d, 0)), FALSE, FALSE, 0);
  GtkWidget* modes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  g.fullScreen = gtk_radio_button_new_with_label(nullptr, U(d->fullScreenText).c_str());
  // Joins the group of the first button, so that exactly one of the two is active.
  g.windowed = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(g.fullScreen), U(d->windowText).c_str());
  gtk_box_pack_start(GTK_BOX(modes), g.fullScreen, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(modes), g.windowed, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), modes, FALSE, FALSE, 0);

  gtk_box_pack_start(GTK_BOX(box), Label(Text(d, 1)), FALSE, FALSE, 0);
  g.monitors = Combo(d->monitors);
  gtk_box_pack_start(GTK_BOX(box), g.monitors, FALSE, FALSE, 0);

  gtk_box_pack_start(GTK_BOX(box), Label(Text(d, 2)), FALSE, FALSE, 0);
  // The range is provisional; ApplyControls sets the real one from sliderMax.
  g.slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1, 1);
  gtk_scale_set_draw_value(GTK_SCALE(g.slider), FALSE);
  gtk_widget_set_size_request(g.slider, 320, -1);
  gtk_box_pack_start(GTK_BOX(box), g.slider, FALSE, FALSE, 0);
  GtkWidget* sizes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  g.sizeLabel = Label("");
  g.aspectLabel = Label("");
  gtk_box_pack_start(GTK_BOX(sizes), g.sizeLabel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(sizes), g.aspectLabel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), sizes, FALSE, FALSE, 0);
  g.resolutionLabel = Label("");
  gtk_box_pack_start(GTK_BOX(box), g.resolutionLabel, FALSE, FALSE, 0);

  gtk_box_pack_start(GTK_BOX(box), Label(Text(d, 3)), FALSE, FALSE, 0);
  g.fit = Combo(d->fitModes);
  gtk_box_pack_start(GTK_BOX(box), g.fit, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), Label(Text(d, 4)), FALSE, FALSE, 0);
  g.pad = Combo(d->padModes);
  gtk_box_pack_start(GTK_BOX(box), g.pad, FALSE, FALSE, 0);

  g.vsync = gtk_check_button_new_with_label(U(d->vsyncText).c_str());
  g.useCv = gtk_check_button_new_with_label(U(d->useCvText).c_str());
  g.disableDialog = gtk_check_button_new_with_label(U(d->disableDialogText).c_str());
  for (GtkWidget* c : {g.vsync, g.useCv, g.disableDialog}) gtk_box_pack_start(GTK_BOX(box), c, FALSE, FALSE, 0);

  // The controls are filled before the handlers are connected, so the first fill does not call the
  // engine's hooks.
  ApplyControls(&g);
  g_signal_connect(g.monitors, "changed", G_CALLBACK(OnMonitorChanged), &g);
  g_signal_connect(g.slider, "value-changed", G_CALLBACK(OnSliderMoved), &g);
  g_signal_connect(g.window, "key-press-event", G_CALLBACK(OnKey), &g);

  gtk_widget_show_all(g.window);
  // Return and Space press OK from the start, as the default button of a dialog does.
  gtk_widget_grab_focus(ok);
  // Runs its own main loop and returns only when the dialog is answered or closed, so g outlives
  // every handler call made from it.
  const int response = gtk_dialog_run(GTK_DIALOG(g.window));
  // Has to come before the widgets are destroyed. It runs after a cancel too, so the caller should
  // go by the returned response before using the state.
  ReadControls(&g);
  gtk_widget_destroy(g.window);
  // Let the window system see the dialog go before the game window comes.
  while (gtk_events_pending()) gtk_main_iteration();
  // Closing the window by its frame or with Escape gives one of GTK's own responses, which counts
  // as a cancel.
  if (response == PLAT_DIALOG_OK || response == PLAT_DIALOG_SAFE_MODE) return response;
  return PLAT_DIALOG_CANCEL;
}
