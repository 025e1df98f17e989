#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <vector>

// Ends any modal dialog or box that is up while no answer of the test waits for it, and fails
// the running test, naming what it saw. A dialog nobody answers would otherwise hold the test
// in its loop until ctest gives up on it.
//
// Before a test makes a dialog open it says that it will answer it (expect()), and once its
// answer has run it says so (answered()): a dialog still up after its answer, or one that no
// answer awaits, is ended as unexpected. It looks whenever the event loop runs, so also in the
// loop of the dialog itself.
class ModalWatch
{
public:
    ModalWatch()
    {
        m_poll.setInterval(PollMs);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { endUnexpected(); });
        m_poll.start();
    }
    ModalWatch(const ModalWatch &) = delete;
    ModalWatch &operator=(const ModalWatch &) = delete;

    // The test will answer dialog, or the next modal widget whatever it is when null.
    void expect(const QWidget *dialog = nullptr) { m_awaited.push_back(dialog); }
    // The test's answer to what it expected with the same argument has run.
    void answered(const QWidget *dialog = nullptr)
    {
        const auto awaited = std::find(m_awaited.begin(), m_awaited.end(), dialog);
        if (awaited != m_awaited.end())
            m_awaited.erase(awaited);
    }

    // Lives as long as the watch: a context for the test's answers, so none outlives it.
    QObject *context() { return &m_poll; }

    // What was ended, as "<class> '<title>' named <object name>: <texts>".
    QStringList unexpected() const { return m_unexpected; }
    // How many answers still wait for their dialog.
    int awaitedCount() const { return int(m_awaited.size()); }

    // The modal widget as the failure names it: its class, title, object name and texts.
    static QString describe(const QWidget *modal)
    {
        QStringList texts;
        if (const auto *box = qobject_cast<const QMessageBox *>(modal)) {
            texts << box->text();
        } else {
            for (const QLabel *label : modal->findChildren<QLabel *>()) {
                if (label->isVisible() && !label->text().isEmpty())
                    texts << label->text();
            }
        }
        QString name = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" '")
            + modal->windowTitle() + u'\'';
        if (!modal->objectName().isEmpty())
            name += QStringLiteral(" named ") + modal->objectName();
        return name + QStringLiteral(": ") + texts.join(QStringLiteral(" | "));
    }

private:
    // Often enough for a test to end within moments of meeting a dialog it did not expect.
    static constexpr int PollMs = 50;

    void endUnexpected()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (std::any_of(m_awaited.begin(), m_awaited.end(),
                [modal](const QWidget *awaited) { return !awaited || awaited == modal; }))
            return;
        const QString seen = describe(modal);
        m_unexpected << seen;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        QTest::qFail(
            qPrintable(QStringLiteral("a modal no answer of the test waited for, ended: ") + seen),
            __FILE__, __LINE__);
    }

    QTimer m_poll;
    std::vector<const QWidget *> m_awaited;
    QStringList m_unexpected;
};
