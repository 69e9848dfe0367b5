/*
 * Cuts a picture into TILE_SIZE squares, each a RasterTexture of its own, taken from a frame of
 * the chip archive or from a surface in memory. Both ways free what the image held, then SetSize
 * makes an array of null tiles and PrepareTile fills it entry by entry. A failure leaves its code
 * in status, shows a message and asks the program to close; tiles made before it stay until
 * D3dFx_FreeTiledImage. Reloading fills only the null entries of an archive picture.
 */
#include "gfx/tiled_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "data/kel.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "platform/plat.h"

// Indexed by the image's status, so the order is fixed by the TILE_STATUS_ values. Only entry 2
// has a %s, which D3dFx_ReportError replaces with the picture's name.
const char* const g_TileStatusText[6] = {
    "成功",
    "テクスチャ作成に失敗しました",
    "[%s]のオープンに失敗しました",
    "適切なピクセルフォーマットが利用できませんでした",
    "適切なテクスチャサイズが利用できませんでした",
    "不明なエラーが発生しました",
};

namespace {

constexpr const char* kChipArchive = "Chip_3D.arc";

void CopyName(char (&dst)[260], const char* src) {
  std::memset(dst, 0, sizeof dst);
  if (src) std::strncpy(dst, src, sizeof dst - 1);
}

// Sizes and the (empty) tile array of a picture; false with status 4 for a size the
// tiles cannot hold.
bool SetSize(TiledImage* image, i32 width, i32 height) {
  if (width <= 0 || height <= 0 || width > TILED_IMAGE_MAX_SIDE || height > TILED_IMAGE_MAX_SIDE) {
    image->status = TILE_STATUS_NO_SIZE;
    return false;
  }
  image->width = width;
  image->height = height;
  // Rounded up, so a partly covered edge still gets a whole tile: were TILE_SIZE 256, a width of
  // 300 would give (300 + 255) / 256 = 2.
  image->tilesX = (width + TILE_SIZE - 1) / TILE_SIZE;
  image->tilesY = (height + TILE_SIZE - 1) / TILE_SIZE;
  image->tileCount = image->tilesX * image->tilesY;
  // The closing () makes every entry null; without it, a load that stops partway would leave
  // garbage pointers for D3dFx_FreeTiledImage.
  image->tiles = new (std::nothrow) RasterTexture*[(size_t)image->tileCount]();
  if (!image->tiles) {
    image->tileCount = 0;
    image->status = TILE_STATUS_CREATE_FAILED;
    return false;
  }
  return true;
}

// A new, transparent black tile texture in the entry; false with status 1 (reported).
bool PrepareTile(TiledImage* image, int index) {
  RasterTexture* t = Raster_NewTexture(D3dFx_TextureFormat());
  if (!t) {
    image->status = TILE_STATUS_CREATE_FAILED;
    return false;
  }
  // The image owns the texture from here, before anything is decoded into it, so a failed decode
  // leaves nothing to free separately.
  image->tiles[index] = t;
  return true;
}

// Decodes the tile's rectangle of frame n into its texture.
bool DecodeTile(KelFile* file, u32 n, RasterTexture* t, int tx, int ty) {
  u32 masks[4];
  Raster_FormatMasks(t->format, masks);
  // Right and bottom are exclusive. The rectangle is a full tile even at the picture's edges,
  // where it can reach past the frame.
  KelRect rect{tx * TILE_SIZE, ty * TILE_SIZE, tx * TILE_SIZE + TILE_SIZE, ty * TILE_SIZE + TILE_SIZE};
  const int bits = t->format == RASTER_FORMAT_A4R4G4B4 ? 16 : 32;
  return Kel_FileDecodeFrame(file, n, masks, t->texels, (size_t)t->pitch * TILE_SIZE, t->pitch, &rect, bits) != 0;
}

}  // namespace

// Read anew for each tile made; code that fills a tile goes by the format stored in the texture,
// not by the setting.
u32 D3dFx_TextureFormat() { return g_Settings.D3D.Tex16 ? RASTER_FORMAT_A4R4G4B4 : RASTER_FORMAT_A8R8G8B8; }

void D3dFx_ReportError(TiledImage* image, const char* name) {
  // A null image or a status outside 0..5 becomes the unknown error, which keeps the table index
  // in range.
  const int status = image && image->status >= 0 && image->status <= 5 ? image->status : TILE_STATUS_UNKNOWN;
  std::string text = Plat_Utf8ToSjis(g_TileStatusText[status]);
  // The name is put in by hand and the finished text passed as an argument, so a percent sign in a
  // name is not read as a format.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name ? name : "");
  Sys_MessageBoxF(g_MainWindow, MB_OK, "D3D Error(Chip)", "%s", text.c_str());
  // The program closes without asking.
  g_QuitConfirmed = 1;
  Plat_PostMessage(Plat_MakeMsg(PMSG_CLOSE));
}

TiledImage* D3dFx_LoadTiledImage(TiledImage* image, const char* name, int n) {
  if (!image) return image;
  // Freed before the record is cleared, which would lose the tile pointers. The record must
  // therefore be zeroed or hold an earlier picture, and name must not point into it, since it is
  // wiped before name is read.
  D3dFx_FreeTiledImage(image);
  *image = TiledImage{};
  KelFile file{};
  Kel_FileOpen(&file, kChipArchive, name ? name : "");
  if (file.status != KEL_FILE_OPEN || n < 0 || (u32)n >= file.frameCount) {
    image->status = TILE_STATUS_OPEN_FAILED;
    D3dFx_ReportError(image, name);
    Kel_FileClose(&file);
    return image;
  }
  const KelFrameRecord rec = file.frames[n];
  // The file's sizes are unsigned: 0x80000000 is lowered to 0x7FFFFFFF before the cast, so SetSize
  // sees a huge width and not a negative one.
  if (!SetSize(image, (i32)std::min<u32>(rec.width, 0x7FFFFFFF), (i32)std::min<u32>(rec.height, 0x7FFFFFFF))) {
    D3dFx_ReportError(image, name);
    Kel_FileClose(&file);
    return image;
  }
  image->captured = 0;
  image->frameX = (i32)rec.x;
  image->frameY = (i32)rec.y;
  image->frameIndex = n;
  CopyName(image->archiveName, kChipArchive);
  CopyName(image->imageName, name);
  for (int ty = 0; ty < image->tilesY; ++ty) {
    for (int tx = 0; tx < image->tilesX; ++tx) {
      // Tiles are stored row by row: with tilesX 3, tile tx 1, ty 2 is entry 2 * 3 + 1 = 7.
      const int i = ty * image->tilesX + tx;
      if (!PrepareTile(image, i)) {
        D3dFx_ReportError(image, name);
        Kel_FileClose(&file);
        return image;
      }
      // A frame that does not decode is a damaged file, told as one that cannot be opened.
      if (!DecodeTile(&file, (u32)n, image->tiles[i], tx, ty)) {
        image->status = TILE_STATUS_OPEN_FAILED;
        D3dFx_ReportError(image, name);
        Kel_FileClose(&file);
        return image;
      }
    }
  }
  Kel_FileClose(&file);
  return image;
}

TiledImage* D3dFx_CaptureSurface(TiledImage* image, const GfxSurface* s, int bpp) {
  if (!image) return image;
  D3dFx_FreeTiledImage(image);
  *image = TiledImage{};
  const int bytes = Gfx_BytesPerPixel(bpp);
  if (!s || !s->pixels || !bytes || s->bpp != bpp) {
    image->status = TILE_STATUS_UNKNOWN;
    D3dFx_ReportError(image, "");
    return image;
  }
  if (!SetSize(image, s->width, s->height)) {
    D3dFx_ReportError(image, "");
    return image;
  }
  for (int ty = 0; ty < image->tilesY; ++ty) {
    for (int tx = 0; tx < image->tilesX; ++tx) {
      const int index = ty * image->tilesX + tx;
      if (!PrepareTile(image, index)) {
        D3dFx_ReportError(image, "");
        return image;
      }
      RasterTexture* t = image->tiles[index];
      u32 masks[4];
      Raster_FormatMasks(t->format, masks);
      int shift[4];
      // Masks come in the order alpha, red, green, blue; the count of trailing zeros is the
      // channel's lowest bit, so 0xFF0000 gives 16.
      for (int k = 0; k < 4; ++k) shift[k] = __builtin_ctz(masks[k]);
      // The last column takes only what is left, 300 - 256 = 44 pixels in the example of SetSize,
      // and the rest of the tile stays transparent black.
      const int cols = tx == image->tilesX - 1 ? image->width - TILE_SIZE * (image->tilesX - 1) : TILE_SIZE;
      const int rows = ty == image->tilesY - 1 ? image->height - TILE_SIZE * (image->tilesY - 1) : TILE_SIZE;
      const bool wide = t->format == RASTER_FORMAT_A8R8G8B8;
      // The screen's own x8r8g8b8 layout is the texture's with the alpha byte set.
      const bool sameLayout = wide && bpp == 32 && g_PixelFormat.rMask == masks[1] && g_PixelFormat.gMask == masks[2] &&
                              g_PixelFormat.bMask == masks[3];
      for (int j = 0; j < rows; ++j) {
        const u8* src = s->pixels + (size_t)(TILE_SIZE * ty + j) * s->pitch + (size_t)TILE_SIZE * tx * bytes;
        u8* dst = t->texels + (size_t)j * t->pitch;
        if (sameLayout) {
          for (int i = 0; i < cols; ++i) {
            u32 v;
            std::memcpy(&v, src + 4 * i, 4);
            v = (v & 0xFFFFFFu) | 0xFF000000u;
            std::memcpy(dst + 4 * i, &v, 4);
          }
          continue;
        }
        for (int i = 0; i < cols; ++i, src += bytes) {
          u8 r = 0, g = 0, b = 0;
          Gfx_UnpackPixel(bpp, src, &r, &g, &b);
          if (wide) {
            const u32 v = (((u32)r << shift[1]) & masks[1]) | (((u32)g << shift[2]) & masks[2]) |
                          (((u32)b << shift[3]) & masks[3]) | ((0xFFu << shift[0]) & masks[0]);
            std::memcpy(dst + 4 * i, &v, 4);
          } else {
            // Four bits a channel: the low half of each byte is dropped, so red 0xAB becomes 0xA,
            // and alpha is 0xF, fully opaque.
            const u16 v = (u16)(((((u32)r >> 4) << shift[1]) & masks[1]) | ((((u32)g >> 4) << shift[2]) & masks[2]) |
                                ((((u32)b >> 4) << shift[3]) & masks[3]) | ((0xFu << shift[0]) & masks[0]));
            std::memcpy(dst + 2 * i, &v, 2);
          }
        }
      }
    }
  }
  // Set only once all tiles are filled. It tells D3dFx_ReloadTiledImage that there is no archive
  // frame to read back.
  image->captured = 1;
  return image;
}

int D3dFx_ReloadTiledImage(TiledImage* image) {
  // An image that has failed once is refused here, so its error is not reported again on later
  // calls.
  if (!image || image->status != TILE_STATUS_OK) return 0;
  if (!image->tiles || image->captured) return 1;
  bool missing = false;
  for (int i = 0; i < image->tileCount; ++i) missing = missing || !image->tiles[i];
  // Our textures are plain memory and are never lost: only released tiles need work.
  if (!missing) return 1;
  KelFile file{};
  Kel_FileOpen(&file, image->archiveName, image->imageName);
  u32 size[2] = {0, 0}, aux = 0;
  // The stored tile grid was worked out from the old size, so a frame of another size cannot be
  // decoded into it.
  if (file.status != KEL_FILE_OPEN || !Kel_FileGetFrameSize(&file, (u32)image->frameIndex, size, &aux) ||
      (i32)size[0] != image->width || (i32)size[1] != image->height) {
    image->status = TILE_STATUS_OPEN_FAILED;
    D3dFx_ReportError(image, image->imageName);
    Kel_FileClose(&file);
    return 0;
  }
  for (int ty = 0; ty < image->tilesY; ++ty) {
    for (int tx = 0; tx < image->tilesX; ++tx) {
      const int i = ty * image->tilesX + tx;
      // Tiles still present are kept, so pointers to them stay valid across a reload.
      if (image->tiles[i]) continue;
      if (!PrepareTile(image, i)) {
        D3dFx_ReportError(image, image->imageName);
        Kel_FileClose(&file);
        return 0;
      }
      if (!DecodeTile(&file, (u32)image->frameIndex, image->tiles[i], tx, ty)) {
        image->status = TILE_STATUS_OPEN_FAILED;
        D3dFx_ReportError(image, image->imageName);
        Kel_FileClose(&file);
        return 0;
      }
    }
  }
  Kel_FileClose(&file);
  return 1;
}

void D3dFx_FreeTiledImage(TiledImage* image) {
  if (!image || !image->tiles) return;
  for (int i = 0; i < image->tileCount; ++i) Raster_FreeTexture(image->tiles[i]);
  delete[] image->tiles;
  // Makes a second call harmless. Size, names and status are left as they were, and a reload then
  // returns 1 without bringing the tiles back.
  image->tiles = nullptr;
}
