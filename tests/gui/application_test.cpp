// The application object: an error that escapes an event handler is shown as an error message and
// the program goes on.

#include "dataset/database_error.h"
#include "foundation/utils.h"
#include "support/scripted_user_port.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// Raises the error it is given when it receives an event of its own.
class TThrowingObject : public QObject
{
public:
    explicit TThrowingObject(std::function<void()> raise)
        : m_raise(std::move(raise))
    {}
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            m_raise();
        return QObject::event(e);
    }

private:
    std::function<void()> m_raise;
};

} // namespace

TEST(Application, AnErrorEscapingAnEventHandlerIsShownAndTheProgramGoesOn)
{
    TScriptedUserPort port;
    struct TCase
    {
        std::function<void()> raise;
        QString shown;
    };
    const TCase cases[] = {
        {[] { throw EDravikError(QStringLiteral("Komponenten för metoden .NET finns inte installerad.")); },
         QStringLiteral("Komponenten för metoden .NET finns inte installerad.")},
        {[] { throw EDatabaseError(QStringLiteral("Fältet 'CowId' måste ha ett värde")); },
         QStringLiteral("Fältet 'CowId' måste ha ett värde")},
    };
    for (const TCase& c : cases) {
        port.Expect(c.shown, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TThrowingObject object(c.raise);
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
    }
    EXPECT_EQ(port.PendingExpectations(), 0);

    // Posted events reach it through the event loop as well.
    port.Expect(QStringLiteral("posted"), TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    TThrowingObject posted([] { throw EDravikError(QStringLiteral("posted")); });
    QCoreApplication::postEvent(&posted, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(port.PendingExpectations(), 0);
}
