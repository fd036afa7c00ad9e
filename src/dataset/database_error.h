#pragma once

#include <QString>

#include <stdexcept>

// The one error type of the table engine: field checks refused at assignment or post, unique key
// violations, malformed filter expressions, damaged data packets, wrong cursor states. what() is
// UTF-8; Message() gives the text as it should be shown.
class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// A filter expression that cannot be parsed or does not fit the table. The message names the
// expression and the 1-based position of the fault; both are also available separately.
class EFilterError : public EDatabaseError
{
public:
    EFilterError(const QString& message, const QString& expression, int position)
        : EDatabaseError(message)
        , m_expression(expression)
        , m_position(position)
    {}
    const QString& Expression() const { return m_expression; }
    int Position() const { return m_position; }

private:
    QString m_expression;
    int m_position;
};
