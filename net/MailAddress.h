// Mail addresses of header fields (RFC 5322 address lists, with the obsolete forms and the
// common malformed ones that spam uses). Pure; no exceptions.
//
// ParseAddressList(value) reads a From, To, Cc or Reply-To value:
// - Elements are separated by "," outside quotes, comments and complete angle addresses
//   (a "<" that a ">" closes before the next "<"): a "<" never closed hides no ",", so it
//   cannot swallow the next address (RFC 5322 3.4). A group
//   "name: a, b;" gives its members; its name is dropped ("undisclosed-recipients:;" gives
//   none). Empty elements are skipped.
// - A well-formed encoded word (EncodedWords.h) that starts a word is one word, whatever its
//   text holds: a ",", ":" or "<" inside it neither ends the element nor opens an address.
// - "phrase <addr>": Name is the phrase: its words (quoted strings unquoted, quoted pairs
//   undone) joined by one blank where the header had whitespace or a comment; Address is
//   what lies between the angle brackets without whitespace and comments, after a source
//   route ("@a,@b:") is dropped. A missing ">" ends the address at the element's end.
// - Without angle brackets: comments are dropped; when the element has several words and
//   exactly one holds "@", that word is the address and the others are the name ("John
//   john@x.org"); when several words hold no "@" at all, they are a name without address;
//   otherwise the address is all of the element without whitespace.
// - When there is no name, the text of the first comment is the name ("a@b (Ann)").
// - The name is decoded with DecodeHeaderText (encoded words, also inside quotes; raw 8-bit
//   text in rawCharset as it says) and trimmed; the address is kept as written (no case change), trimmed.
// - At most maxCount addresses are returned; the rest are ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TMailAddress {
    std::string Name;     // display name, Windows-1252, may be empty
    std::string Address;  // the mailbox itself ("user@host"), may be empty for broken input

    // The address as header text: Address alone when there is no name, else the name
    // (quoted when it holds anything but letters, digits, blanks and the characters
    // !#$%&'*+-/=?^_`{|}~, with " and \ escaped) followed by " <Address>"; only the name
    // when the address is empty.
    std::string Text() const;
};

std::vector<TMailAddress> ParseAddressList(std::string_view value, size_t maxCount = 1000,
                                           std::string_view rawCharset = {});
// The name as a phrase of header text: as it is when it needs no quotes (see Text), else
// a quoted string.
std::string QuotePhrase(std::string_view name);
