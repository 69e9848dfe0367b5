// Drawing the inset panel: its picture, through its mask, with the fade of its scroll.
#include "gfx/scene.h"

#include <algorithm>

#include "gfx/blit.h"
#include "gfx/motion_state.h"
#include "gfx/scene_parts.h"
#include "gfx/surface.h"

using namespace scene_parts;

void Scene_DrawInsetPanel(int page, u32 now) {
  InsetPanel& ip = g_InsetPanel;
  if (!ip.active) return;
  const GfxSize size{Width(ip.frameRect), Height(ip.frameRect)};
  const GfxPoint at{ip.frameRect.left, ip.frameRect.top};
  const GfxPoint from{ip.contentRect.left, ip.contentRect.top};
  i32 sw = 0, sh = 0;
  const bool masked = g_InsetPanelMask && Gfx_GetSurfaceSize(SLOT_INSET_PANEL, &sw, &sh) && (u32)sw == ip.info.width &&
                      (u32)sh == ip.info.height;
  if (!masked) {
    g_List.Add(page, SLOT_INSET_PANEL, ip.contentRect, ip.frameRect, 0);
    g_List.Run();
    return;
  }
  const bool fading = ip.scrollActive && ip.fadeKind != 0;
  MaskSaveRecord saved{};
  if (fading) {
    i32 a = FadeAlpha((double)(now - ip.scrollStartTime), (double)ip.fadeDuration);
    if (ip.fadeKind < 0) a = 255 - a;
    // The shown part may reach past the picture (a load places it anywhere): only the
    // mask that is there is scaled.
    const GfxRect m{std::max(from.x, 0), std::max(from.y, 0), std::min(from.x + size.w, (i32)ip.info.width),
                    std::min(from.y + size.h, (i32)ip.info.height)};
    if (m.left < m.right && m.top < m.bottom) Blt_SaveAndScaleMask(m, &saved, a, g_InsetPanelMask, ip.info.width);
  }
  Blt_Blend(size, from, page, page, SLOT_INSET_PANEL, at, at, 0, g_InsetPanelMask, BLEND_MASK_ALPHA,
            (size_t)ip.info.width * ip.info.height);
  if (!fading) return;
  Blt_RestoreMask(&saved);
  if (now - ip.scrollStartTime >= ip.fadeDuration) {
    if (ip.fadeKind == -1) ip.active = ip.scrollActive = 0;
    ip.fadeKind = 0;
  }
}
