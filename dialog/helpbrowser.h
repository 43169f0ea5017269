#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QListWidget;
class QPushButton;
class QTextBrowser;

// The user's guide in a window of the plug-in: docs/user-guide.md first, the
// README's user part and the docs pages, shipped inside the plug-in, so it
// reads offline.
class HelpBrowser : public QDialog
{
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget *parent = nullptr);

    // The guide's first page (the user's guide: what to click, what each view
    // shows), the README's user part, and every page of the guide in list order.
    static QUrl homePage();
    static QUrl readmePage();
    static QList<QUrl> pages();

    // The user part of the README: from "## What it does" up to the section
    // for developers, under the README's title. The whole text when those
    // headings are missing.
    static QString userPart(const QString &readme);

    void showPage(const QUrl &page);

private:
    void pageChanged(const QUrl &page);

    QListWidget *pageList = nullptr;
    QTextBrowser *browser = nullptr;
    QPushButton *backButton = nullptr;
};
