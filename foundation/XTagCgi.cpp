/*
 * Reads the envelope of a query server's answer and builds the parameters of a query. Parse fills
 * a TXTagCgi from the status element and then the payload element. LoadCgiAnswer turns its code,
 * format and completeness into an XError report, or loads the payload into a filer under a mode
 * that is switched only for that load. BuildCgiQuery clears a parameter list and refills it
 * through AddQueryParam and AddLangParam.
 */
#include "foundation/XTagCgi.h"

#include <cstdio>

#include "foundation/XConsts.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XFiler.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagHelpers.h"
#include "foundation/XTagScan.h"

QB_IMPLEMENT_CLASS(TXTagCgi, TObject)

namespace {

// The base of the digit encoding of format 1 payloads, handed to BaseDecodeSkipBlanks.
constexpr int CgiDataBase = 25;

// Puts a filer's mode back when the load ends, however it ends.
class TModeGuard {
public:
    // The old mode is saved before the new one is set, so the destructor restores the caller's
    // mode even when the load raises.
    TModeGuard(TXFiler& filer, uint8_t mode) : filer_(filer), saved_(filer.Mode) { filer.Mode = mode; }
    ~TModeGuard() { filer_.Mode = saved_; }
    TModeGuard(const TModeGuard&) = delete;
    TModeGuard& operator=(const TModeGuard&) = delete;

private:
    TXFiler& filer_;
    uint8_t saved_;
};

}  // namespace

void TXTagCgi::Parse(const std::string& text)
{
    // Every field is reset first, so a reused object keeps nothing of an earlier answer when this
    // one stops early.
    Code = 0;
    Format = 0;
    Data.clear();
    DataComplete = false;
    const TXTagScan scan(text);
    const TXTagScan::TRange status = scan.Element(xc::TagCgiStatus, scan.Whole(), false);
    if (!status.Found) return;
    const std::string statusText(scan.Of(status));
    Code = StrToIntDef(ReadTagRaw(xc::TagCode, statusText, 1), 0);
    // Only code 1 carries a format and a payload; for any other code Format stays 0 and Data stays
    // empty.
    if (Code != 1) return;
    Format = StrToIntDef(ReadTagRaw(xc::TagFormat, statusText, 1), 0);
    const TXTagScan::TRange payload = scan.Element(xc::TagCgiData, scan.Whole(), true);
    DataComplete = payload.Found;
    if (!payload.Found) return;
    // A format other than 0 or 1 leaves Data empty; LoadCgiAnswer rejects such a format before it
    // loads anything.
    if (Format == 0) Data.assign(scan.Of(payload));
    else if (Format == 1) Data = BaseDecodeSkipBlanks(scan.Of(payload), CgiDataBase);
}

bool LoadCgiAnswer(TXFiler& filer, const std::string& answer, uint8_t mode)
{
    TXTagCgi cgi;
    cgi.Parse(answer);
    // A refusing server is reported, yet the result is true, so callers tell it apart by the error
    // code.
    if (cgi.Code == 2) {
        XError.SetError(xeServerError, 0, "The server reports an error", false);
        return true;
    }
    if (cgi.Code != 1) {
        XError.SetError(xeRead, cgi.Code, "The server gave no answer", false);
        return false;
    }
    if (cgi.Format != 0 && cgi.Format != 1) {
        XError.SetError(xeRead, cgi.Format, "The server's answer is in an unknown format", false);
        return false;
    }
    if (!cgi.DataComplete) {
        XError.SetError(xeRead, 0, "The server's answer lacks its data or was cut short", false);
        return false;
    }
    // The guard lives until the return, so the mode holds for this one load.
    const TModeGuard guard(filer, mode);
    return filer.LoadFromString(cgi.Data, nullptr, DefaultRaise);
}

void BuildCgiQuery(const std::string& id, const std::string& app, const std::string& cgi, uint32_t languageId,
                   TStrings& params)
{
    params.Clear();
    AddQueryParam(xc::QueryId, id, params);
    AddQueryParam(xc::QueryApp, app, params);
    AddQueryParam(xc::QueryCgi, cgi, params);
    AddLangParam(languageId, params);
}

void AddQueryParam(const std::string& key, const std::string& value, TStrings& params)
{
    params.Add(key + "=" + value);
}

void AddLangParam(uint32_t languageId, TStrings& params)
{
    char hex[16];
    // Zero-padded to at least four digits: 0x407 gives "0407", while 0x12345 keeps all five
    // digits; the 16-byte buffer holds any 32-bit value.
    std::snprintf(hex, sizeof hex, "%04x", languageId);
    AddQueryParam(xc::QueryLg, hex, params);
}
