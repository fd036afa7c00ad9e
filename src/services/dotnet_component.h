#pragma once

#include <QString>

#include <functional>
#include <memory>

// The ".NET" method's automation component, here in-process: two calls that do a whole send or
// fetch and leave the work files "baweb.err" (failure) or "baweb.ret" (receipt) in the directory,
// reaching the data service over the same SOAP transport as the "SOAP" method, with the same
// time-outs from the registry (they hold for every HTTP use of the process). Like an automation
// method each call returns a status code; on failure ErrorDescription() tells why.
class TDotNetComponent
{
public:
    static constexpr int kOk = 0;
    static constexpr int kFailed = -2147467259; // E_FAIL

    // Creates the component bound to the service's address; null when it cannot be created.
    using TFactory = std::function<std::unique_ptr<TDotNetComponent>(const QString& url)>;
    static std::unique_ptr<TDotNetComponent> Create(const QString& url);

    explicit TDotNetComponent(const QString& url);

    // Sends the UTF-8 send file; output is the error report or the receipt, also written to
    // "baweb.err" or "baweb.ret" beside receiptPath. A send answered with neither fails.
    int Send(const QString& userId, const QString& password, const QString& utf8FilePath, const QString& receiptPath,
             int function, QString* output);
    // Fetches into resultFileName in directory (which ends with a separator); getReceipt is -1 for
    // true. Output and work files as for Send; without getReceipt no receipt is asked for.
    int Fetch(const QString& userId, const QString& password, const QString& requestText,
              const QString& requestFileName, const QString& resultFileName, int function, int getReceipt,
              const QString& directory, QString* output);
    const QString& ErrorDescription() const { return m_error; }

private:
    // GetBawebErr, then (when wanted) GetBawebRet, each saved to its work file and put to output,
    // the password masked. An error report that cannot be had for another reason than a fault of
    // the service fails the call.
    void Report(const class TSoapClient& client, const QString& userId, const QString& password,
                const QString& directory, bool getReceipt, QString* output) const;
    template <typename TWork>
    int Run(TWork work);

    QString m_url;
    QString m_error;
};
