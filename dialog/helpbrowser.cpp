/*
 * Shows the guide's Markdown pages, which are built into the plug-in as Qt resources, with a page
 * list on the left and a text browser on the right. A list click and Home go through showPage,
 * while links and Back act on the browser itself; each way the browser reports its new source and
 * pageChanged marks that page in the list. Pages are identified by their qrc URL, so the list's
 * entries, homePage and readmePage all build theirs with resourceUrl. The README is cut down to
 * its user part while it loads, so the browser never holds the full text unless the expected
 * heading is missing.
 */
#include "dialog/helpbrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

// The resources live in a static part; naming them here keeps them linked.
static void initGuideResources()
{
    // The macro declares a function of the global namespace, so it cannot move into the unnamed
    // namespace below. Running it again does no harm, which lets both the constructor and pages()
    // call it.
    Q_INIT_RESOURCE(guide);
}

namespace {

const QString GuideRoot = QStringLiteral(":/guide");
const QString ReadmePath = QStringLiteral("/guide/README.md");
const QString UserGuidePath = QStringLiteral("/guide/docs/user-guide.md");

// Wide enough to read a screenshot, narrow enough for two side by side.
constexpr int MaxImageWidth = 420;

QUrl resourceUrl(const QString &path)
{
    // The path "/guide/README.md" becomes qrc:/guide/README.md here; QFile reads the same resource
    // as ":/guide/README.md", which is why pageTitle puts a colon before the path.
    QUrl url;
    url.setScheme(QStringLiteral("qrc"));
    url.setPath(path);
    return url;
}

QString readText(const QString &file)
{
    QFile f(file);
    // An unreadable file counts as empty text, so pageTitle falls back to the file name.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The text of a page's first "# " heading, or its file name.
QString pageTitle(const QUrl &page)
{
    const QString text = readText(QLatin1Char(':') + page.path());
    // With the multiline option ^ matches at each line's start. The space after the single # keeps
    // "## Section" from being taken for the title.
    const QRegularExpression heading(QStringLiteral("^# +(.+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = heading.match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QFileInfo(page.path()).fileName();
}

// Serves the README's user part in place of the whole file, and screenshots
// scaled to the window.
class GuideText : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override
    {
        const QVariant loaded = QTextBrowser::loadResource(type, name);
        if (type == QTextDocument::ImageResource) {
            QImage image = QImage::fromData(loaded.toByteArray());
            // The height follows the width: 840 by 600 becomes 420 by 300. An image that cannot be
            // decoded is null, has width 0 and passes through unscaled.
            if (image.width() > MaxImageWidth)
                image = image.scaledToWidth(MaxImageWidth, Qt::SmoothTransformation);
            return image;
        }
        // The name may be relative to the page shown, so it is resolved before the comparison;
        // "../README.md" in a docs page then also gets the cut text.
        if (source().resolved(name).path() == ReadmePath)
            return HelpBrowser::userPart(QString::fromUtf8(loaded.toByteArray()));
        return loaded;
    }
};

} // namespace

HelpBrowser::HelpBrowser(QWidget *parent)
    : QDialog(parent)
{
    initGuideResources();
    setObjectName(QStringLiteral("HelpBrowser"));
    setWindowTitle(tr("Weftmap Help"));
    resize(980, 720);

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    pageList = new QListWidget(splitter);
    pageList->setObjectName(QStringLiteral("list_HelpPages"));
    browser = new GuideText(splitter);
    browser->setObjectName(QStringLiteral("text_Help"));
    // Web links go to the desktop's browser; qrc links still open in this pane.
    browser->setOpenExternalLinks(true);
    splitter->addWidget(pageList);
    splitter->addWidget(browser);
    // Only the text pane takes the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);

    auto *buttons = new QHBoxLayout;
    backButton = new QPushButton(tr("Back"), this);
    backButton->setObjectName(QStringLiteral("btn_HelpBack"));
    // Nothing to go back to yet; backwardAvailable switches the button from here on.
    backButton->setEnabled(false);
    auto *home = new QPushButton(tr("Home"), this);
    home->setObjectName(QStringLiteral("btn_HelpHome"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btn_HelpClose"));
    buttons->addWidget(backButton);
    buttons->addWidget(home);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    for (const QUrl &page : pages()) {
        auto *item = new QListWidgetItem(page == homePage() ? tr("User's guide") : pageTitle(page), pageList);
        item->setToolTip(item->text());
        // The item carries its URL, which both the click handler and pageChanged read; the title
        // is only for display.
        item->setData(Qt::UserRole, page);
    }
    // Wide enough for the longest title, so that no title is cut.
    const int listWidth = qMax(250, pageList->sizeHintForColumn(0) + 2 * pageList->frameWidth() + 8);
    // 980 is the width given to resize above: a list of 250 leaves 730 for the text.
    splitter->setSizes({listWidth, 980 - listWidth});

    connect(pageList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { showPage(item->data(Qt::UserRole).toUrl()); });
    connect(backButton, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(browser, &QTextBrowser::backwardAvailable, backButton, &QPushButton::setEnabled);
    connect(home, &QPushButton::clicked, this, [this] { showPage(homePage()); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(browser, &QTextBrowser::sourceChanged, this, &HelpBrowser::pageChanged);

    // Comes after sourceChanged is connected, so that the first page is marked in the list too.
    showPage(homePage());
}

QUrl HelpBrowser::homePage()
{
    return resourceUrl(UserGuidePath);
}

QUrl HelpBrowser::readmePage()
{
    return resourceUrl(ReadmePath);
}

QList<QUrl> HelpBrowser::pages()
{
    // This is static and may run before any HelpBrowser exists, so it cannot count on the
    // constructor to have set up the resources.
    initGuideResources();
    // What to click first, then what the system is (the README's user
    // part), then the pages on each subject.
    QList<QUrl> list{homePage(), readmePage()};
    const QStringList docs =
        QDir(GuideRoot + QStringLiteral("/docs")).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    for (const QString &file : docs) {
        const QUrl page = resourceUrl(QStringLiteral("/guide/docs/") + file);
        // The user's guide lies in docs too and already heads the list; without this test it would
        // appear twice.
        if (page != homePage())
            list.append(page);
    }
    return list;
}

QString HelpBrowser::userPart(const QString &readme)
{
    const QRegularExpression firstSection(QStringLiteral("^## What it does"), QRegularExpression::MultilineOption);
    const QRegularExpression developers(QStringLiteral("^## For developers"), QRegularExpression::MultilineOption);
    const int begin = readme.indexOf(firstSection);
    if (begin < 0)
        return readme;
    // The search starts at the first section, so a developers' heading further up does not end the
    // part early.
    int end = readme.indexOf(developers, begin);
    if (end < 0)
        end = readme.size();
    // The title stays; the build commands above the first section are for developers.
    const QRegularExpression title(QStringLiteral("^# .*$"), QRegularExpression::MultilineOption);
    // The title is kept only if it stands above the first section. With the title at 0, the
    // section at 500 and the developers' heading at 2000, the result is the title, a blank line
    // and characters 500 to 1999.
    const QRegularExpressionMatch heading = title.match(readme);
    const QString head = heading.hasMatch() && heading.capturedStart() < begin
                             ? heading.captured(0) + QStringLiteral("\n\n")
                             : QString();
    return head + readme.mid(begin, end - begin);
}

void HelpBrowser::showPage(const QUrl &page)
{
    browser->setSource(page);
}

void HelpBrowser::pageChanged(const QUrl &page)
{
    // A link to a heading within a page, such as user-guide.md#views, must still match the list
    // entry, which has no fragment.
    const QUrl shown = page.adjusted(QUrl::RemoveFragment);
    for (int i = 0; i < pageList->count(); ++i) {
        QListWidgetItem *item = pageList->item(i);
        const bool current = item->data(Qt::UserRole).toUrl() == shown;
        // A page that is not in the list leaves no entry selected. Selecting here emits no
        // itemClicked, so it does not lead back into showPage.
        item->setSelected(current);
        if (current)
            pageList->setCurrentItem(item);
    }
}
