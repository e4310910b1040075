// Sway for the end-to-end tests. Waits here are bounds that keep a broken run from hanging,
// never measurements.
#include "sway_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

// Both ids apply only when the tests run as root: the runtime folder, the files copied into it and
// the programs AsUser wraps must then all belong to the same user.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

}  // namespace

// Makes the runtime folder, writes sway's config into it, starts sway there and returns once its
// Wayland socket shows. The other methods build on runtime_dir_ and socket_, so this comes first.
bool SwaySession::Start(std::string* err, int scale, bool xwayland) {
    scale_ = scale;
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/kerrowind-sway-XXXXXX";
    if (!mkdtemp(dir)) {
        *err = "cannot make a runtime folder";
        return false;
    }
    runtime_dir_ = dir;
    // Where X servers put their sockets, as a machine's own X server would make it (sway's
    // user could make it too, but then every other X server here would find it not root's).
    if (xwayland && mkdir("/tmp/.X11-unix", 01777) == 0) chmod("/tmp/.X11-unix", 01777);
    // The stream is a temporary, closed at the end of this statement, so the config is complete
    // before sway reads it. The mode is the logical size times the scale: at scale 2 the output
    // has twice the pixels each way and windows keep the same logical room.
    std::ofstream(runtime_dir_ + "/config")
        << "output HEADLESS-1 resolution " << kOutputWidth * scale << "x" << kOutputHeight * scale << " scale " << scale
        << "\nfor_window [app_id=\"" KERROWIND_APP_ID "\"] floating enable\nfor_window [class=\"kerrowind\"] floating enable\n"
        << "xwayland " << (xwayland ? "enable" : "disable") << "\n";
    // mkdtemp makes the folder with mode 0700, so without the change of owner sway, running as
    // nobody, could not enter it.
    if (getuid() == 0 && (chown(dir, kNobody, kNoGroup) != 0 || chown((runtime_dir_ + "/config").c_str(), kNobody, kNoGroup) != 0)) {
        *err = "cannot hand the runtime folder to nobody";
        return false;
    }
    if (!sway_.Start(AsUser({"sway", "-c", runtime_dir_ + "/config"}), "",
                     {"-DISPLAY", "-WAYLAND_DISPLAY", "-SWAYSOCK", "XDG_RUNTIME_DIR=" + runtime_dir_,
                      "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"})) {
        *err = "cannot start sway";
        return false;
    }
    // At most 500 waits of 20 ms, about ten seconds. The socket is named like "wayland-1"; the dot
    // test passes over its lock file, "wayland-1.lock".
    for (int i = 0; i < 500 && socket_.empty(); ++i) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_, ignored)) {
            const std::string name = entry.path().filename();
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) socket_ = name;
        }
        if (socket_.empty()) SleepMs(20);
    }
    if (socket_.empty()) {
        *err = "sway did not come up";
        return false;
    }
    return true;
}

SwaySession::~SwaySession() {
    if (sway_.running()) {
        int status = 0;
        // Sway gets up to five seconds to end by itself before the folder holding its sockets and
        // config is removed.
        kill(sway_.pid(), SIGTERM);
        sway_.WaitForExit(5000, &status);
    }
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

std::vector<std::string> SwaySession::AsUser(std::vector<std::string> argv) const {
    if (getuid() != 0) return argv;
    // The "--" ends setpriv's own options, so that those in argv, such as sway's "-c", reach the
    // program.
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNoGroup),
                               "--clear-groups", "--"});
    return argv;
}

// Keeps only the file's name, so files copied from one folder lie side by side again. As root,
// returns the original path if the copy cannot be handed over.
std::string SwaySession::Copy(const std::string& file) const {
    const std::filesystem::path from(file);
    const std::string to = runtime_dir_ + "/" + from.filename().string();
    std::error_code ignored;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ignored);
    if (getuid() == 0 && chown(to.c_str(), kNobody, kNoGroup) != 0) return file;
    return to;
}

bool SwaySession::Run(const std::vector<std::string>& argv) const {
    Process process;
    int status = -1;
    // The status is read only after the program has ended within 20 seconds; an end by a signal
    // counts as failure.
    return process.Start(AsUser(argv), "", ClientEnvironment()) && process.WaitForExit(20000, &status) &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Builds a shell command line without running it; empty while sway's IPC socket is not there.
// Single quotes keep words such as "$DISPLAY" from this shell, so no word may contain one itself.
// The trailing space lets callers append a redirection.
std::string SwaySession::Swaymsg(const std::vector<std::string>& args) const {
    std::string command;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_)) {
        if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
            std::vector<std::string> argv = {"swaymsg", "-s", entry.path()};
            argv.insert(argv.end(), args.begin(), args.end());
            for (const std::string& word : AsUser(argv)) command += "'" + word + "' ";
        }
    }
    return command;
}

bool SwaySession::Command(const std::string& command) const {
    const std::string line = Swaymsg({command});
    // An empty line must fail here: the shell would run the bare redirection and report success.
    return !line.empty() && std::system((line + ">/dev/null 2>&1").c_str()) == 0;
}

std::string SwaySession::Tree() const {
    const std::string command = Swaymsg({"-t", "get_tree"});
    std::string tree;
    if (FILE* pipe = command.empty() ? nullptr : popen((command + "2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) tree.append(buffer, n);
        pclose(pipe);
    }
    return tree;
}

std::optional<bool> SwaySession::Visible(const std::string& app_id) const {
    // A window's fields come in a fixed order, its "visible" after its "app_id".
    const std::string tree = Tree();
    const std::size_t window = tree.find("\"app_id\": \"" + app_id + "\"");
    // If the app_id was not found, this search starts at npos and finds nothing either, so one
    // check below covers both.
    const std::size_t visible = tree.find("\"visible\": ", window);
    if (window == std::string::npos || visible == std::string::npos) return std::nullopt;
    // The key with its quotes, colon and space is 11 characters long, so the value starts there.
    return tree.compare(visible + 11, 4, "true") == 0;
}

bool SwaySession::WaitForWindow() const {
    for (int i = 0; i < 250; ++i) {
        const std::string tree = Tree();
        // A Wayland window is known by its app_id, one through Xwayland by its class.
        if (tree.find("\"app_id\": \"" KERROWIND_APP_ID "\"") != std::string::npos ||
            tree.find("\"class\": \"kerrowind\"") != std::string::npos) {
            return true;
        }
        SleepMs(40);
    }
    return false;
}

Pixels SwaySession::Screenshot() const {
    return Grab({"grim", "-t", "ppm"}, kOutputWidth * scale_, kOutputHeight * scale_);
}

Pixels SwaySession::Screenshot(int x, int y, int width, int height) const {
    const std::string region = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                               std::to_string(height);
    return Grab({"grim", "-t", "ppm", "-g", region}, width, height);
}

// Returns an empty picture on any failure, including a size other than the one asked for, so
// callers can index a non-empty result by width and height.
Pixels SwaySession::Grab(std::vector<std::string> grim, int width, int height) const {
    const std::string file = runtime_dir_ + "/screenshot.ppm";
    grim.push_back(file);
    if (!Run(grim)) return {};
    // A binary PPM: "P6", width, height, 255, then RGB triples.
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int file_width = 0, file_height = 0, largest = 0;
    in >> magic >> file_width >> file_height >> largest;
    // Skips the single whitespace byte after 255; left in, it would shift every colour by one
    // byte.
    in.get();
    if (magic != "P6" || file_width != width || file_height != height || largest != 255) return {};
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) return {};
    Pixels all(static_cast<std::size_t>(width) * height);
    // Packs red, green and blue as 0xRRGGBB: 18, 52, 86 become 0x123456.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return all;
}

std::string SwaySession::XDisplay() const {
    // Sway tells the X server's display to the programs it starts.
    const std::string file = runtime_dir_ + "/display";
    const std::string command = Swaymsg({"exec", "echo $DISPLAY > " + file});
    if (command.empty() || std::system((command + ">/dev/null 2>&1").c_str()) != 0) return "";
    // Sway answers an exec without waiting for the program, so the file may appear later; each
    // pass opens it afresh.
    for (int i = 0; i < 250; ++i) {
        std::string display;
        std::getline(std::ifstream(file), display);
        if (!display.empty()) return display;
        SleepMs(20);
    }
    return "";
}

bool SwayPointer::Start(const SwaySession& sway, const std::string& tool) {
    std::vector<std::string> argv = Program(tool);
    // The size is given in device pixels, so moves can address each one at any scale.
    argv.insert(argv.end(), {"-", std::to_string(SwaySession::kOutputWidth * sway.scale()),
                             std::to_string(SwaySession::kOutputHeight * sway.scale())});
    return tool_.Start(sway.AsUser(argv), sway.ClientEnvironment());
}

}  // namespace e2e
