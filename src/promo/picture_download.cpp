/*
 * Moves a picture through two stages, request then decoding, each advanced by polling Done; the
 * result is settled once and later calls return true at once.
 */
#include "promo/picture_download.h"

namespace wh {

PictureDownload::PictureDownload(const std::string& url, const WebLimits& limits)
    : url_(url), reply_(WebRequests::Get().Fetch(url, limits)) {}

bool PictureDownload::Done() {
  if (done_) return true;
  if (!decoding_.started()) {
    if (!reply_->done) return false;
    if (!reply_->ok) {
      error = reply_->error;
      reply_.reset();
      return done_ = true;
    }
    // The task owns the bytes and a copy of the name, since the reply is released before it runs.
    auto bytes = std::make_shared<std::string>(std::move(reply_->body));
    std::string name = reply_->url;
    reply_.reset();
    decoding_.Start([bytes, name] {
      Decoded d;
      d.sprite = Sprite::Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(),
                                name, &d.error);
      // Frees the compressed bytes now, even if the task object lives on.
      std::string().swap(*bytes);
      return d;
    });
    return false;  // taken in a later frame (headless runs: always the next one)
  }
  if (!decoding_.Ready()) return false;
  Decoded d = decoding_.Take();
  sprite = std::move(d.sprite);
  error = std::move(d.error);
  return done_ = true;
}

}  // namespace wh
