/*
 * Builds extra-text lines straight from GBK bytes: appendEtLine passes the number and each text
 * through appendEscapedText and adds its own comma, "[<pr>]" and CR LF unescaped.
 */
#include "core/exchange/EtText.h"

namespace exchange {

void appendEscapedText(std::string &out, std::string_view gbk)
{
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const char c = gbk[i];
        if (c == '\r') {
            // Skipping the LF makes "a\r\nb" give one "[<br>]", not two.
            if (i + 1 < gbk.size() && gbk[i + 1] == '\n')
                ++i;
            out += "[<br>]";
        } else if (c == '\n') {
            out += "[<br>]";
        } else if (c == ',') {
            out += "[<2C>]";
        } else {
            out += c;
        }
    }
}

void appendEtLine(std::string &out, std::string_view number,
                  const std::array<std::string_view, 8> &texts)
{
    appendEscapedText(out, number);
    out += ',';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += "[<pr>]";
        appendEscapedText(out, texts[i]);
    }
    out += "\r\n";
}

} // namespace exchange
