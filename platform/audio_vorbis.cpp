// Ogg Vorbis through libvorbisfile (decoding) and libvorbisenc (encoding, for tools).
#include <ogg/ogg.h>
#include <strings.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/audio.h"

// Passed to vorbisfile as the data source of its own vf, so it has to stay at one address until
// closed. The channels and rate kept here are those of the first logical stream.
struct PlatOggDecoder {
  OggVorbis_File vf;
  void* source;
  PlatOggIo io;
  int channels;
  int rate;
};

namespace {

size_t ReadCb(void* ptr, size_t size, size_t count, void* ds) {
  PlatOggDecoder* d = (PlatOggDecoder*)ds;
  return d->io.read(ptr, size, count, d->source);
}
// A result of -1 tells vorbisfile that the source cannot seek.
int SeekCb(void* ds, ogg_int64_t offset, int whence) {
  PlatOggDecoder* d = (PlatOggDecoder*)ds;
  return d->io.seek ? d->io.seek(d->source, (i64)offset, whence) : -1;
}
long TellCb(void* ds) {
  PlatOggDecoder* d = (PlatOggDecoder*)ds;
  return d->io.tell ? d->io.tell(d->source) : -1;
}
// The stream closes its own file.
int CloseCb(void*) { return 0; }

}  // namespace

PlatOggDecoder* Plat_OggOpen(void* source, const PlatOggIo& io) {
  if (!io.read) return nullptr;
  PlatOggDecoder* d = new (std::nothrow) PlatOggDecoder;
  if (!d) return nullptr;
  std::memset(&d->vf, 0, sizeof d->vf);
  d->source = source;
  d->io = io;
  // A null seek callback makes vorbisfile treat the source as a plain stream: it still decodes,
  // but Plat_OggPcmSeek and Plat_OggPcmTotal then return negative values.
  ov_callbacks cb = {ReadCb, io.seek ? SeekCb : nullptr, CloseCb, io.tell ? TellCb : nullptr};
  // A failed open leaves nothing in vf to clear, so only the wrapper is freed; source stays with
  // the caller.
  if (ov_open_callbacks(d, &d->vf, nullptr, 0, cb) != 0) {
    delete d;
    return nullptr;
  }
  vorbis_info* vi = ov_info(&d->vf, -1);
  d->channels = vi ? vi->channels : 0;
  d->rate = vi ? (int)vi->rate : 0;
  return d;
}

void Plat_OggClose(PlatOggDecoder* d) {
  if (!d) return;
  // Must come before the delete, since it frees the buffers that vf owns. It also calls CloseCb,
  // which does nothing, so source remains open.
  ov_clear(&d->vf);
  delete d;
}

void Plat_OggInfo(PlatOggDecoder* d, int* channels, int* rate) {
  *channels = d ? d->channels : 0;
  *rate = d ? d->rate : 0;
}

int Plat_OggComment(PlatOggDecoder* d, const char* tag, std::string* value) {
  value->clear();
  if (!d || !tag) return 0;
  vorbis_comment* vc = ov_comment(&d->vf, -1);
  if (!vc) return 0;
  char* v = vorbis_comment_query(vc, tag, 0);
  if (!v) return 0;
  *value = v;
  return 1;
}

long Plat_OggRead(PlatOggDecoder* d, void* buffer, int bytes, int* changed) {
  if (changed) *changed = 0;
  if (!d || bytes <= 0) return 0;
  int link = 0;
  // One call decodes at most one packet, so n is often less than bytes even in mid-stream; only 0
  // means the end.
  long n = ov_read(&d->vf, (char*)buffer, bytes, 0, 2, 1, &link);
  if (n > 0 && changed) {
    vorbis_info* vi = ov_info(&d->vf, link);
    // Compared with the first stream, not the previous read: after a 44100 Hz stream, each read
    // from a 22050 Hz one sets the flag again.
    if (vi && (vi->channels != d->channels || (int)vi->rate != d->rate)) *changed = 1;
  }
  return n;
}

int Plat_OggPcmSeek(PlatOggDecoder* d, i64 sample) {
  if (!d) return -1;
  return ov_pcm_seek(&d->vf, (ogg_int64_t)sample) == 0 ? 0 : -1;
}

i64 Plat_OggPcmTotal(PlatOggDecoder* d) {
  if (!d) return -1;
  return (i64)ov_pcm_total(&d->vf, -1);
}

int Plat_OggEncode(const std::vector<i16>& samples, int channels, int rate, float quality,
                   const std::vector<std::string>& comments, std::vector<u8>* out) {
  out->clear();
  // Three samples with two channels leave half a frame and are refused.
  if ((channels != 1 && channels != 2) || rate <= 0 || samples.size() % (size_t)channels) return 0;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return 0;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const std::string& c : comments) vorbis_comment_add(&vc, c.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5EED);
  ogg_packet h0, h1, h2;
  vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
  ogg_stream_packetin(&os, &h0);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_page og;
  // The page points into memory owned by os, so its bytes are copied before the next call on os.
  // The flush below ends the header pages, because Vorbis audio must start on a fresh page.
  auto put = [&](const ogg_page& p) {
    out->insert(out->end(), p.header, p.header + p.header_len);
    out->insert(out->end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &og)) put(og);

  size_t frames = samples.size() / (size_t)channels;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    // 2500 frames go in as 1024, 1024 and 452; the next turn has n = 0, which tells the encoder
    // that the input is over.
    size_t n = frames - pos < 1024 ? frames - pos : 1024;
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, (int)n);
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = samples[(pos + i) * (size_t)channels + (size_t)c] / 32768.0f;
      vorbis_analysis_wrote(&vd, (int)n);
      pos += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og)) {
          put(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // Ends the loop even when no page carried the end mark; leftover packets are flushed first.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og)) put(og);
      eos = true;
    }
  }
  // The block and the analysis state refer to vi, so vi is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return 1;
}
