#include "promo/picture_download.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "platform/core/engine.h"

namespace wh {

PictureDownload::PictureDownload(const std::string& url, const WebLimits& limits)
    : url_(url), reply_(WebRequests::Get().Fetch(url, limits)) {}

bool PictureDownload::Done() {
  if (done_) return true;
  if (!decoding_) {
    if (!reply_->done) return false;
    if (!reply_->ok) {
      error = reply_->error;
      reply_.reset();
      return done_ = true;
    }
    decoding_ = std::make_shared<Decoding>();
    decoding_->bytes = std::move(reply_->body);
    decoding_->name = reply_->url;
    reply_.reset();
    auto decode = [](const std::shared_ptr<Decoding>& d) {
      d->sprite = Sprite::Decode(reinterpret_cast<const uint8_t*>(d->bytes.data()), d->bytes.size(),
                                 d->name, &d->error);
      std::string().swap(d->bytes);
      d->ready.store(true, std::memory_order_release);
      d->ready.notify_all();
    };
    try {
      // The thread keeps the state alive: a download given up meanwhile costs nothing more. It
      // yields to the frames: on a machine of two cores they must not wait for it.
      std::thread(
          [decode](std::shared_ptr<Decoding> d) {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
            decode(d);
          },
          decoding_)
          .detach();
    } catch (const std::system_error&) {
      decode(decoding_);  // no thread to be had: decoded here, late rather than never
    }
    return false;
  }
  // Headless runs must come out the same every time: the picture is always taken in the frame
  // after its bytes arrived, waiting for the decoder if need be.
  if (Engine::current() && Engine::current()->options().headless)
    decoding_->ready.wait(false, std::memory_order_acquire);
  if (!decoding_->ready.load(std::memory_order_acquire)) return false;
  sprite = std::move(decoding_->sprite);
  error = std::move(decoding_->error);
  decoding_.reset();
  return done_ = true;
}

}  // namespace wh
