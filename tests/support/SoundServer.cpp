#include "support/SoundServer.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

#include "support/Polling.h"

SoundServer::SoundServer()
{
    const std::string root = folder.path();
    // PulseAudio refuses a runtime folder that others may enter.
    mkdir((root + "/run").c_str(), 0700);
    mkdir((root + "/state").c_str(), 0700);
    folder.write("client.conf", "autospawn = no\n");
    ChildLaunch launch;
    // -n: no default script; no rewinds, so that the sink never renders
    // the same stretch twice and its monitor hands each sample on once, at
    // once; no shared memory, which a chroot may lack.
    launch.argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--disable-shm=yes", "--realtime=no",
                   "--high-priority=no", "--no-cpu-limit=yes", "--log-target=stderr",
                   "-L", std::string("module-null-sink sink_name=") + sinkName +
                             " rate=44100 channels=2 format=s16le norewinds=1",
                   "-L", "module-native-protocol-unix socket=" + root +
                             "/run/native auth-anonymous=1 auth-cookie-enabled=0"};
    // Its own home, runtime and state folders whoever runs it; no session bus
    // and no display to start one on, so it starts nothing else.
    launch.environment = {"HOME=" + root,
                          "XDG_CONFIG_HOME=" + root + "/config",
                          "XDG_RUNTIME_DIR=" + root + "/run",
                          "PULSE_RUNTIME_PATH=" + root + "/run",
                          "PULSE_STATE_PATH=" + root + "/state",
                          "DBUS_SESSION_BUS_ADDRESS=disabled:",
                          "DISPLAY="};
    launch.errorFile = root + "/server.log";
    server = std::make_unique<ChildProcess>(launch);
}

bool SoundServer::waitUntilReady(double seconds)
{
    // The socket appears once both modules are loaded.
    const std::string socket = folder.path() + "/run/native";
    return pollUntil([&] { return std::filesystem::exists(socket) || !server->running(); },
                     seconds) &&
           server->running();
}

std::vector<std::string> SoundServer::clientEnvironment() const
{
    return {"PULSE_SERVER=" + address(), "PULSE_COOKIE=" + cookie(),
            "PULSE_CLIENTCONFIG=" + folder.path() + "/client.conf"};
}

std::string SoundServer::log() const
{
    return fileText(folder.path() + "/server.log");
}
