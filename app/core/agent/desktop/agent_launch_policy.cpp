#include "app/core/agent/desktop/agent_launch_policy.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace app {

namespace {

// Always refused: they run the command or script they are given.
const QRegularExpression kRunners(QStringLiteral(
    "^(sh|bash|dash|zsh|ksh|mksh|pdksh|csh|tcsh|fish|ash|busybox|rbash|yash|elvish|nu|xonsh|"
    "pwsh|powershell|cmd|cmd\\.exe|powershell\\.exe|"
    "python[0-9.]*|pypy[0-9.]*|perl[0-9.]*|ruby[0-9.]*|irb|node|nodejs|deno|bun|php[0-9.]*|lua[0-9.]*|luajit|"
    "tclsh[0-9.]*|wish[0-9.]*|expect|osascript|guile[0-9.]*|racket|sbcl|ghci|R|Rscript|julia|java|jshell|"
    "gawk|mawk|nawk|awk|busybox|"
    "env|sudo|su|doas|pkexec|runuser|setsid|nohup|nice|ionice|chrt|taskset|timeout|stdbuf|xargs|"
    "script|watch|flock|chroot|unshare|nsenter|systemd-run|dbus-launch|xdg-open|gio|exo-open|"
    "ssh|socat|nc|ncat|netcat|at|batch|crontab|make|gdb)$"));
// Refused when they get any argument: "-e", "-x", "--" and the like start a command.
const QRegularExpression kTerminals(QStringLiteral(
    "^(x-terminal-emulator|xterm|uxterm|lxterm|koi8rxterm|gnome-terminal|gnome-terminal\\.wrapper|konsole|"
    "xfce4-terminal|lxterminal|mate-terminal|terminator|tilix|alacritty|kitty|urxvt|rxvt|rxvt-unicode|st|"
    "foot|footclient|sakura|qterminal|wezterm|terminology|guake|tilda|yakuake|cool-retro-term|kgx|"
    "ptyxis|eterm|aterm|mlterm|roxterm|deepin-terminal|hyper|tabby|contour|blackbox-terminal)$"));

bool refused(const QString& name, const QStringList& arguments) {
  if (name.isEmpty()) return false;
  return kRunners.match(name).hasMatch() || (!arguments.isEmpty() && kTerminals.match(name).hasMatch());
}

}  // namespace

std::optional<QString> commandRunnerName(const QString& program, const QStringList& arguments) {
  const QFileInfo given(program);
  if (refused(given.fileName(), arguments)) return given.fileName();
  const QString target = given.canonicalFilePath();
  if (!target.isEmpty() && refused(QFileInfo(target).fileName(), arguments)) return QFileInfo(target).fileName();
  return std::nullopt;
}

}  // namespace app
