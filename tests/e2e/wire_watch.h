// What the viewer and a Wayland compositor say to each other, as the compositor hears it: a
// socket of the test's own between the two passes every message on unchanged (file descriptors
// with it) and records each one decoded by the protocols' own descriptions (libwayland's core
// interfaces and the extensions the viewer speaks). Tests judge the protocol this way rather than
// by any library's debug text, which is worded differently from one libwayland to the next.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

/// One request (client to compositor) or event (compositor to client).
struct WireMessage {
    bool request = true;
    std::string interface;  // of the object it is sent to or from; empty where not known
    std::uint32_t object = 0;
    std::string name;  // the request's or event's name; empty where the interface is not known
    /// Its arguments in order: numbers as numbers (fixed-point ones as 256ths), objects and new
    /// objects by id, strings as text; file descriptors take no place in the bytes and are 0.
    std::vector<std::int64_t> numbers;
    std::vector<std::string> strings;  // the string arguments, in order
    std::string new_interface;         // the interface of the object it makes, if any
    std::uint32_t new_id = 0;
};

class WireWatch {
  public:
    WireWatch() = default;
    WireWatch(const WireWatch&) = delete;
    WireWatch& operator=(const WireWatch&) = delete;
    ~WireWatch();

    /// Puts the watch between a client started with `environment` and the compositor it names
    /// (WAYLAND_DISPLAY in XDG_RUNTIME_DIR, or an absolute WAYLAND_DISPLAY): listens on a socket
    /// of its own, open to any user, and points the environment's WAYLAND_DISPLAY at it. Takes
    /// one client. False, with `err` filled, where it cannot.
    bool Between(std::vector<std::string>* environment, std::string* err);

    /// Everything said so far, in the order each side sent it.
    std::vector<WireMessage> Messages() const;
    /// Whether any client connected.
    bool Connected() const;

  private:
    void Pump();

    std::string compositor_path_, path_, dir_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::thread pump_;
    mutable std::mutex mutex_;
    std::vector<WireMessage> messages_;
    bool connected_ = false;
};

/// The messages `name` (of any interface) among `messages`, in order.
std::vector<WireMessage> Named(const std::vector<WireMessage>& messages, const std::string& interface,
                               const std::string& name);

}  // namespace e2e
