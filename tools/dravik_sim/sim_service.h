#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

// The cow-recording data service as the simulator plays it: the seven operations of the SOAP
// interface, per user the receipt and error report of the last operation, function 730 (a send
// file taken in, checked and receipted) and function 17 (the herd's cow-recording answer).
class TSimService
{
public:
    struct TReply
    {
        int status = 200;
        QByteArray body;
    };

    // answerFile: the answer of function 17; null: the demo herd, dated from today.
    TSimService(QHash<QString, QString> users, QByteArray answerFile);
    // The date written into receipts; invalid: today.
    void SetReceiptDate(const QDate& date) { m_receiptDate = date; }
    // The day the demo herd is dated from; invalid: today.
    void SetToday(const QDate& date) { m_today = date; }

    // How the next request is answered: "echo" a fault quoting the whole envelope, "noreceipt" an
    // empty receipt; anything else as usual.
    void SetMisbehaviour(const QString& mode) { m_misbehaviour = mode; }

    // One SOAP request: the SOAPAction header (with or without quotes) and the envelope.
    TReply Handle(const QByteArray& soapAction, const QByteArray& envelope);

private:
    struct TUserState
    {
        QString ret;
        QString err = QStringLiteral("Error - baweb.err Not found");
    };
    QString Transfer(const QString& uid, const QString& inFileName, const QString& data, int function);
    QString TakeSendFile(const QString& uid, const QString& data);
    QString Answer(const QString& uid, const QString& request);

    QHash<QString, QString> m_users;
    QByteArray m_answerFile;
    QDate m_receiptDate;
    QDate m_today;
    QString m_misbehaviour;
    QHash<QString, TUserState> m_state;
    QSet<QByteArray> m_sentFiles; // hashes of the files taken in, per herd
};
