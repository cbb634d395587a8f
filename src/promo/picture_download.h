#pragma once
// A cross-promotion picture: fetched with the frames like every web request, then decoded on a
// thread of its own, so that a large picture never holds a frame up; the picture is taken over on
// the main thread, where the sequence that waits for it polls Done().
#include <memory>
#include <string>

#include "platform/net/web_requests.h"
#include "platform/ui/sprite.h"
#include "promo/background_task.h"

namespace wh {

class PictureDownload {
 public:
  PictureDownload(const std::string& url, const WebLimits& limits);
  PictureDownload(const PictureDownload&) = delete;
  PictureDownload& operator=(const PictureDownload&) = delete;

  // True once the picture is decoded (`sprite`) or has failed (`error` says why).
  bool Done();
  const std::string& url() const { return url_; }

  SpritePtr sprite;
  std::string error;

 private:
  struct Decoded {
    SpritePtr sprite;
    std::string error;
  };
  std::string url_;
  std::shared_ptr<WebReply> reply_;
  BackgroundTask<Decoded> decoding_;
  bool done_ = false;
};

}  // namespace wh
