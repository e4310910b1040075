/*
 * Sits as a relay on a Unix socket between one Wayland client and its compositor, and keeps a
 * decoded record of the traffic. Between sets up the listening socket, rewrites the client's
 * environment and starts a thread running Pump, so it has to come before the client is started.
 * Pump moves raw bytes with Pass, which also appends them to a buffer for that direction;
 * DecodeAll then cuts whole messages out of the buffer and reads them by signature, using a table
 * of object ids that both directions share. The decoded messages and the connected flag are handed
 * to the test's thread under mutex_. The destructor wakes and joins the thread before it closes
 * the descriptors the thread polls.
 */
#include "wire_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace e2e {
namespace {

/// The interfaces whose messages are decoded: every core one, and the extensions the viewer speaks.
const wl_interface* const kKnown[] = {
    &wl_display_interface, &wl_registry_interface, &wl_callback_interface, &wl_compositor_interface,
    &wl_shm_pool_interface, &wl_shm_interface, &wl_buffer_interface, &wl_data_offer_interface,
    &wl_data_source_interface, &wl_data_device_interface, &wl_data_device_manager_interface,
    &wl_shell_interface, &wl_shell_surface_interface, &wl_surface_interface, &wl_seat_interface,
    &wl_pointer_interface, &wl_keyboard_interface, &wl_touch_interface, &wl_output_interface,
    &wl_region_interface, &wl_subcompositor_interface, &wl_subsurface_interface, &xdg_wm_base_interface,
    &xdg_positioner_interface, &xdg_surface_interface, &xdg_toplevel_interface, &xdg_popup_interface,
    &zxdg_decoration_manager_v1_interface, &zxdg_toplevel_decoration_v1_interface, &wp_viewporter_interface,
    &wp_viewport_interface, &wp_fractional_scale_manager_v1_interface, &wp_fractional_scale_v1_interface,
};

// Null for an interface not in the table. Its objects then keep their name but have no signatures,
// so their messages are recorded without a message name or arguments.
const wl_interface* Known(const std::string& name) {
    for (const wl_interface* i : kKnown) {
        if (name == i->name) return i;
    }
    return nullptr;
}

/// What each side's object ids stand for, as the messages made them.
struct Objects {
    struct Object {
        const wl_interface* interface = nullptr;
        std::string name;
    };
    // Id 1 is the wl_display of a Wayland connection. No message creates it, so it has to be there
    // from the start, or the first request, and every object made through it, would go undecoded.
    std::map<std::uint32_t, Object> by_id{{1, {&wl_display_interface, "wl_display"}}};
};

/// Reads the arguments `message` describes from `body`, noting the objects it makes; false where
/// the body is shorter than they need.
bool Decode(const wl_message& message, const std::uint8_t* body, std::size_t size, WireMessage* out,
            Objects* objects) {
    // The offset into the body is shared by the two readers below and the switch; each step checks
    // it against `size` before reading.
    std::size_t at = 0;
    auto word = [&](std::uint32_t* w) {
        if (at + 4 > size) return false;
        std::memcpy(w, body + at, 4);
        at += 4;
        return true;
    };
    // A string is a length that counts its closing NUL, then the bytes padded to a multiple of
    // four. "seat" has length 5, takes (5 + 3) & ~3 = 8 bytes, and 4 characters are kept. Length 0
    // is a null string and leaves `s` empty.
    auto text = [&](std::string* s) {
        std::uint32_t length = 0;
        if (!word(&length)) return false;
        const std::size_t padded = (static_cast<std::size_t>(length) + 3) & ~std::size_t{3};
        if (at + padded > size) return false;
        if (length > 0) s->assign(reinterpret_cast<const char*>(body + at), length - 1);
        at += padded;
        return true;
    };
    const wl_interface* const* types = message.types;
    for (const char* c = message.signature; *c; ++c) {
        // Digits (the version a message came in with) and '?' (may be null) qualify the signature
        // but are not arguments. They must be skipped before `types` advances, since it has one
        // entry for each argument.
        if (*c == '?' || (*c >= '0' && *c <= '9')) continue;
        const wl_interface* type = types ? *types++ : nullptr;
        std::uint32_t w = 0;
        switch (*c) {
            case 'i':
            case 'f':
                if (!word(&w)) return false;
                // Signed kinds go through int32 so that the sign survives the widening to 64 bits:
                // the word 0xffffffff becomes -1 here, but 4294967295 in the unsigned case below.
                out->numbers.push_back(static_cast<std::int32_t>(w));
                break;
            case 'u':
            case 'o':
                if (!word(&w)) return false;
                out->numbers.push_back(w);
                break;
            case 's': {
                std::string s;
                if (!text(&s)) return false;
                out->strings.push_back(s);
                break;
            }
            case 'a':
                if (!word(&w)) return false;
                // For an array just its length in bytes is kept. The contents are stepped over
                // with their padding, so a length of 6 moves on by 8.
                out->numbers.push_back(w);
                at += (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
                if (at > size) return false;
                break;
            case 'h':
                // The descriptor travels in the socket's control data, so no word is read; the 0
                // keeps the later numbers in their places.
                out->numbers.push_back(0);
                break;
            case 'n': {
                // A new object of a type the message names, or (wl_registry.bind) of the one it
                // says: its interface's name and version come as a string and a number before.
                std::string name = type ? type->name : out->strings.empty() ? "" : out->strings.back();
                if (!word(&w)) return false;
                out->numbers.push_back(w);
                out->new_interface = name;
                out->new_id = w;
                // Assignment rather than insertion, because ids are used again: a new object
                // replaces whatever the id stood for before. The messages that follow on this id
                // are decoded by this entry, so it is made while the arguments are still being
                // read.
                objects->by_id[w] = {type ? type : Known(name), name};
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

/// Decodes the whole messages at the start of `pending`, sent by the client (`request`) or the
/// compositor, into `out`, and drops them from it.
void DecodeAll(std::vector<std::uint8_t>* pending, bool request, Objects* objects, std::vector<WireMessage>* out) {
    std::size_t at = 0;
    // Eight bytes are the header: the object id, then a word with the size in its upper half and
    // the opcode in its lower half. 0x000c0001 is a message of 12 bytes, header included, with
    // opcode 1.
    while (pending->size() - at >= 8) {
        std::uint32_t id = 0, word = 0;
        std::memcpy(&id, pending->data() + at, 4);
        std::memcpy(&word, pending->data() + at + 4, 4);
        const std::size_t size = word >> 16, opcode = word & 0xffff;
        // A message that has arrived in part stays in `pending` until a later call finds the rest;
        // a read from the socket may end anywhere in a message.
        if (size < 8 || pending->size() - at < size) break;
        WireMessage m;
        m.request = request;
        m.object = id;
        const auto object = objects->by_id.find(id);
        if (object != objects->by_id.end()) {
            m.interface = object->second.name;
            if (const wl_interface* i = object->second.interface) {
                const int count = request ? i->method_count : i->event_count;
                // Opcodes index the interface's own table, requests and events separately. One
                // beyond the table of the libwayland in use leaves the message unnamed.
                if (static_cast<int>(opcode) < count) {
                    const wl_message& message = (request ? i->methods : i->events)[opcode];
                    m.name = message.name;
                    // The result is not needed: a message whose body is too short is still
                    // recorded, with the arguments read up to that point.
                    Decode(message, pending->data() + at + 8, size - 8, &m, objects);
                    // The id is dropped when the compositor confirms the deletion, not at the
                    // client's destroy request, because events sent before the compositor saw that
                    // request may still arrive and need the entry.
                    if (!request && id == 1 && m.name == "delete_id" && !m.numbers.empty()) {
                        objects->by_id.erase(static_cast<std::uint32_t>(m.numbers[0]));
                    }
                }
            }
        }
        out->push_back(std::move(m));
        at += size;
    }
    pending->erase(pending->begin(), pending->begin() + static_cast<std::ptrdiff_t>(at));
}

/// Passes what `from` has to read on to `to`, file descriptors with it; false once `from` has
/// closed or either fails.
bool Pass(int from, int to, std::vector<std::uint8_t>* bytes) {
    std::uint8_t data[8192];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
    iovec io{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // The received descriptors are this process's own copies. Close-on-exec keeps them out of
    // programs the test starts meanwhile, which would otherwise hold them open.
    const ssize_t got = recvmsg(from, &msg, MSG_CMSG_CLOEXEC);
    if (got <= 0) return false;
    std::vector<int> fds;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // cmsg_len counts the control header too, so CMSG_LEN(0) is taken off before dividing:
            // what remains is the descriptors alone.
            const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < n; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                fds.push_back(fd);
            }
        }
    }
    bool ok = true;
    std::size_t sent = 0;
    // sendmsg may take fewer bytes than offered, so the rest is sent in further rounds.
    while (ok && sent < static_cast<std::size_t>(got)) {
        iovec out_io{data + sent, static_cast<std::size_t>(got) - sent};
        msghdr out{};
        out.msg_iov = &out_io;
        out.msg_iovlen = 1;
        alignas(cmsghdr) char out_control[CMSG_SPACE(sizeof(int) * 28)];
        // Descriptors go with the first piece only; attaching them again after a partial send
        // would hand the receiver duplicates.
        if (sent == 0 && !fds.empty()) {
            out.msg_control = out_control;
            out.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&out);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        // With MSG_NOSIGNAL a peer that has gone is an error returned here, not a SIGPIPE that
        // would end the test program.
        const ssize_t n = sendmsg(to, &out, MSG_NOSIGNAL);
        if (n <= 0) ok = false;
        else sent += static_cast<std::size_t>(n);
    }
    // The kernel gave the receiver its own references when the message was sent, so these copies
    // are closed whether or not sending worked.
    for (int fd : fds) close(fd);
    bytes->insert(bytes->end(), data, data + got);
    return ok;
}

/// What `key` is for a process started with `environment` (entries KEY=value set, -KEY unsets,
/// the rest is inherited).
std::string Value(const std::vector<std::string>& environment, const std::string& key) {
    // Entries are applied over the inherited value in order, so the last one wins: {"K=a", "-K"}
    // gives an empty string, {"-K", "K=a"} gives "a". The "=" in the comparison keeps a key from
    // matching a longer one that begins with it.
    const char* inherited = std::getenv(key.c_str());
    std::string value = inherited ? inherited : "";
    for (const std::string& e : environment) {
        if (e.rfind(key + "=", 0) == 0) value = e.substr(key.size() + 1);
        if (e == "-" + key) value.clear();
    }
    return value;
}

}  // namespace

bool WireWatch::Between(std::vector<std::string>* environment, std::string* err) {
    const std::string display = Value(*environment, "WAYLAND_DISPLAY");
    const std::string runtime = Value(*environment, "XDG_RUNTIME_DIR");
    if (display.empty()) {
        *err = "no Wayland compositor named to watch";
        return false;
    }
    // An absolute WAYLAND_DISPLAY is a path by itself; any other is a name inside XDG_RUNTIME_DIR.
    compositor_path_ = display[0] == '/' ? display : runtime + "/" + display;
    char dir[] = "/tmp/kerrowind-wire-XXXXXX";
    // mkdtemp makes the folder for its owner alone. A client run as another user has to pass
    // through it to reach the socket.
    if (!mkdtemp(dir) || chmod(dir, 0755) != 0) {
        *err = "cannot make a folder for the watch's socket";
        return false;
    }
    dir_ = dir;
    path_ = dir_ + "/wayland";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array, and the path must fit with its closing NUL before it is
    // copied.
    if (path_.size() >= sizeof address.sun_path) {
        *err = "the watch's socket path is too long";
        return false;
    }
    std::strcpy(address.sun_path, path_.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The socket is listening before this returns, so a client started straight afterwards can
    // connect even if the thread has not yet run.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 || chmod(path_.c_str(), 0777) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
        *err = std::string("cannot listen for the watched client: ") + std::strerror(errno);
        return false;
    }
    for (std::string& e : *environment) {
        if (e.rfind("WAYLAND_DISPLAY=", 0) == 0) e = "WAYLAND_DISPLAY=" + path_;
    }
    pump_ = std::thread([this] { Pump(); });
    return true;
}

void WireWatch::Pump() {
    pollfd waiting[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // The wait for a client has no time limit; a byte in the stop pipe ends it when none ever
    // comes.
    if (poll(waiting, 2, -1) <= 0 || waiting[1].revents) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int compositor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, compositor_path_.c_str(), sizeof address.sun_path - 1);
    if (compositor < 0 || connect(compositor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        if (compositor >= 0) close(compositor);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set once both ends are connected, so a client that was accepted while the compositor
        // could not be reached does not count.
        connected_ = true;
    }
    // One table of objects for both directions: ids made by either side are the session's.
    Objects objects;
    std::vector<std::uint8_t> from_client, from_compositor;
    for (;;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {compositor, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // After an interrupted poll all revents are still 0, so the round does nothing and the
        // loop polls again.
        if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
        if (fds[2].revents) break;
        bool open = true;
        std::vector<WireMessage> decoded;
        if (fds[0].revents) {
            open = Pass(client, compositor, &from_client);
            // What was passed on is decoded before the compositor is read again, so an object a
            // request makes is in the table before the first event on it.
            DecodeAll(&from_client, true, &objects, &decoded);
        }
        if (open && fds[1].revents) {
            open = Pass(compositor, client, &from_compositor);
            DecodeAll(&from_compositor, false, &objects, &decoded);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Done before `open` is looked at, so what came in the last round is recorded too.
            messages_.insert(messages_.end(), decoded.begin(), decoded.end());
        }
        if (!open) break;
    }
    close(client);
    close(compositor);
}

std::vector<WireMessage> WireWatch::Messages() const {
    // Returns a copy, so a test can go through it while Pump keeps appending.
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

bool WireWatch::Connected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_;
}

WireWatch::~WireWatch() {
    // The byte wakes whichever poll Pump is in. If Between failed early the pipe is still -1 and
    // there is no thread to join.
    if (stop_[1] >= 0 && write(stop_[1], "x", 1) < 0) {
        // The pump ends at the pipe's closing too.
    }
    if (pump_.joinable()) pump_.join();
    // Only after the join, since Pump polls listener_ and stop_[0] itself.
    for (int fd : {listener_, stop_[0], stop_[1]}) {
        if (fd >= 0) close(fd);
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::vector<WireMessage> Named(const std::vector<WireMessage>& messages, const std::string& interface,
                               const std::string& name) {
    std::vector<WireMessage> found;
    for (const WireMessage& m : messages) {
        if (m.interface == interface && m.name == name) found.push_back(m);
    }
    return found;
}

}  // namespace e2e
