// Sway for the end-to-end tests. Waits here are bounds that keep a broken run from hanging,
// never measurements.
#include "sway_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

}  // namespace

bool SwaySession::Start(std::string* err) {
    char dir[] = "/tmp/kerrowind-sway-XXXXXX";
    if (!mkdtemp(dir)) {
        *err = "cannot make a runtime folder";
        return false;
    }
    runtime_dir_ = dir;
    std::ofstream(runtime_dir_ + "/config") << "output HEADLESS-1 resolution " << kOutputWidth << "x" << kOutputHeight
                                            << "\nfor_window [app_id=\"kerrowind\"] floating enable\nxwayland disable\n";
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
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNoGroup),
                               "--clear-groups", "--"});
    return argv;
}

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
    return process.Start(AsUser(argv), "", ClientEnvironment()) && process.WaitForExit(20000, &status) &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SwaySession::WaitForWindow(const std::string& app_id) const {
    for (int i = 0; i < 250; ++i) {
        std::string command;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_)) {
            if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
                for (const std::string& word : AsUser({"swaymsg", "-s", entry.path(), "-t", "get_tree"})) {
                    command += word + " ";
                }
            }
        }
        std::string tree;
        if (FILE* pipe = command.empty() ? nullptr : popen((command + "2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) tree.append(buffer, n);
            pclose(pipe);
        }
        if (tree.find("\"app_id\": \"" + app_id + "\"") != std::string::npos) return true;
        SleepMs(40);
    }
    return false;
}

}  // namespace e2e
