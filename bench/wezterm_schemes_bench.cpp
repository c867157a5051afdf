/*
 * Measures reading a WezTerm config whose colour scheme has to be looked up in a folder of scheme
 * files, against `grep -l` searching the same folder for the same name. It writes the scheme files
 * and a small wezterm.lua into a temporary folder, and the config names the last scheme written.
 * Both sides are then timed as a pair and the two medians are reported.
 */
#include "bench/bench.h"

#include "kit/terminalstyle/scheme_files.h"
#include "kit/terminalstyle/wezterm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace corvask::bench {
namespace {

// A scheme file of the usual size: named colours, two lists of eight, metadata.
QByteArray schemeText(int index) {
    QByteArray text =
        "[colors]\nforeground = \"#c5c8c6\"\nbackground = \"#1d1f21\"\ncursor_bg = \"#c5c8c6\"\n"
        "cursor_border = \"#c5c8c6\"\ncursor_fg = \"#1d1f21\"\nselection_bg = \"#373b41\"\n"
        "selection_fg = \"#c5c8c6\"\n"
        "ansi = "
        "[\"#282a2e\",\"#a54242\",\"#8c9440\",\"#de935f\",\"#5f819d\",\"#85678f\",\"#5e8d87\",\"#707880\"]\n"
        "brights = "
        "[\"#373b41\",\"#cc6666\",\"#b5bd68\",\"#f0c674\",\"#81a2be\",\"#b294bb\",\"#8abeb7\",\"#c5c8c6\"]\n"
        "\n[colors.indexed]\n\n[metadata]\naliases = []\nauthor = \"Someone\"\n";
    // The index makes each name unique, so a search for one scheme matches a single file.
    text +=
        "name = \"Scheme " + QByteArray::number(index) + "\"\norigin_url = \"https://example.com/schemes\"\n";
    return text;
}

void weztermSchemes(const Context& context) {
    const int count = context.size(1000, 20);
    QTemporaryDir folder;
    const QString colors = folder.filePath(QStringLiteral("colors"));
    QDir().mkpath(colors);
    for (int i = 0; i < count; ++i) {
        QFile file(colors + QStringLiteral("/scheme %1.toml").arg(i));
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(schemeText(i));
    }
    // The file names differ from the scheme names in case, so the last file is found by its metadata.
    const QByteArray wanted = "Scheme " + QByteArray::number(count - 1);
    const QString config = folder.filePath(QStringLiteral("wezterm.lua"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write("local config = {}\nconfig.color_scheme = '" + wanted +
               "'\nconfig.font_size = 13\nreturn config\n");
    // Unlike the scheme files, which close at the end of each loop pass, this one stays in scope
    // while the reads run. Without the close its text could still sit in the buffer and the reader
    // would find an empty config.
    file.close();

    const auto read = [&] {
        // The folder is listed inside the timed part, so finding the files counts as well as
        // reading them.
        const auto reading = WezTerm::readConfig({config}, schemeFiles(colors, {QStringLiteral("toml")}));
        // A lookup that fails ends the benchmark, so giving up early cannot pass for a fast run.
        if (!reading || reading->missingScheme) std::abort();
    };
    // One read outside the timing, so that the first measured run is not the one that pays for
    // cold caches.
    read();
    const auto [ours, grep] = medianPairMs(5, read, [&] {
        // The closing quote belongs to the pattern: `name = "Scheme 19"` cannot match a longer
        // number that begins with 19.
        runQuietly(colors,
                   {QStringLiteral("grep"), QStringLiteral("-l"), QStringLiteral("-r"), QStringLiteral("-F"),
                    QStringLiteral("name = \"") + QString::fromUtf8(wanted) + QLatin1Char('"'),
                    QStringLiteral(".")});
    });
    report(QStringLiteral("wezterm-schemes"), ours, grep, 2, QStringLiteral("grep -l"));
}

} // namespace

CORVASK_SHORT_BENCHMARK("wezterm-schemes", weztermSchemes);

} // namespace corvask::bench
