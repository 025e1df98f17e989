// Renders Brivando's artwork into the assets folder and checks what it wrote.
//   brivando-artwork ASSETS_DIR [--preview FILE] [--check-only | --compare]

#include "ArtworkCheck.h"
#include "ArtworkSet.h"
#include "EmojiGlyph.h"
#include "PreviewSheet.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

// Works on one folder in order: render or compare, then the optional preview, then the check. The
// last two look at what is in the folder, so they must follow the writing. A missing font, a
// difference, a failed write or a reported problem ends with status 1.
int main(int argc, char *argv[])
{
    // Font lookup and text painting need the application object, so it comes before any rendering.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders and checks Brivando's artwork."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("assets"), QStringLiteral("The assets folder."));
    const QCommandLineOption previewOption(QStringLiteral("preview"),
        QStringLiteral("Also write a preview sheet to <file>."), QStringLiteral("file"));
    const QCommandLineOption checkOnlyOption(QStringLiteral("check-only"),
        QStringLiteral("Only check the artwork already in the folder."));
    const QCommandLineOption compareOption(QStringLiteral("compare"),
        QStringLiteral(
            "Render afresh and compare with the artwork in the folder, writing nothing."));
    parser.addOptions({ previewOption, checkOnlyOption, compareOption });
    parser.process(app);

    QTextStream err(stderr);
    // showHelp ends the process with status 1, so exactly one argument exists when first() is
    // called.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);
    const QString folder = parser.positionalArguments().first();

    // Checking alone needs no emoji font, and it takes precedence when --compare is given as well.
    if (!parser.isSet(checkOnlyOption)) {
        if (!EmojiGlyph::fontAvailable()) {
            err << "The font \"" << EmojiGlyph::fontFamily
                << "\" is missing (Debian package fonts-noto-color-emoji).\n";
            return 1;
        }
        if (parser.isSet(compareOption)) {
            const QStringList differences = ArtworkSet::differences(folder, ArtworkSet::render());
            for (const QString &difference : differences)
                err << difference << '\n';
            err << (differences.isEmpty() ? "artwork matches its sources\n"
                                          : "artwork differs from its sources\n");
            // Differences stop the run here, before the preview and the check; a match carries on.
            if (!differences.isEmpty())
                return 1;
        } else if (QString error; !ArtworkSet::write(folder, ArtworkSet::render(), error)) {
            err << error << '\n';
            return 1;
        }
    }
    if (parser.isSet(previewOption))
        PreviewSheet::render(folder).save(parser.value(previewOption));

    // Runs in every mode that gets this far, so a successful --compare also prints the check's
    // verdict.
    const QStringList problems = ArtworkCheck(folder).problems();
    for (const QString &problem : problems)
        err << problem << '\n';
    err << (problems.isEmpty() ? "artwork ok\n" : "artwork has problems\n");
    return problems.isEmpty() ? 0 : 1;
}
