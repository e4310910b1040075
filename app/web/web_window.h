// The window layer in a web page (WebAssembly): the picture area is a canvas of 512 x 384 CSS
// pixels, each picture put straight from its decoded frame in the browser's next frame callback
// (given at most once per paint, a slow pass's at once), and the page's keys, pointer and touches
// as input. The pump yields to the browser once per pass, so the page stays responsive and
// paints while the count stays the pace, on one thread. A hidden page (a background tab, a
// minimised browser) is an unseen window: the program's turn comes back only when it shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/picture_area.h"
#include "app/present_pacer.h"
#include "app/web/web_input.h"
#include "playback/frame_loop.h"

namespace kerrowind {

class WebWindow final : public LayerWindow {
  public:
    /// Takes the page's canvas, gives the page its title, paints the picture area's background
    /// and starts listening for input. On failure returns null and sets `err` to one line.
    static std::unique_ptr<WebWindow> Open(std::string* err);

    void SetCurrentPicture(const Picture& picture) override;

  protected:
    /// Yields to the browser once, then hands the input that came meanwhile to its handlers.
    /// When a quit ends the program, the page stops listening and says so.
    bool TakeEvents(PlaybackState& state) override;
    bool Unseen() override;
    /// Hands the browser the page's thread until the page shows again.
    void WaitForEvents() override;

  private:
    WebWindow() = default;

    picture_area::PictureArea Picture1;
    PresentPacer pacer_;
    bool shown_any_ = false;  // a picture was put
    WebInput input_;
    std::vector<InputEvent> pending_;
};

}  // namespace kerrowind
