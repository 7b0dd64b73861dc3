/*
 * Builds the policy string from its directives and computes two of its inputs: the registry's
 * origin and a hash source for each inline script. The results of registry_origin and
 * inline_script_hashes are shaped to be passed to build_csp, which places them in the source
 * lists. The script scan finds tags in a lowercased copy of the document but hashes the original
 * bytes, through sha256_base64 and the local encoder. The functions share no state.
 */
#include "csp.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace nolt::shell {

namespace {

// ASCII letters only, one byte for one byte, so a lowered copy has the same length and offsets as
// its source. inline_script_hashes depends on that.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

std::string base64(const unsigned char* data, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        // Three bytes form one 24-bit number, read out as four 6-bit indexes; bytes past the end
        // count as zero and their characters become "=". The single byte 0x4D gives indexes 19 and
        // 16, hence "TQ==".
        const unsigned n = (data[i] << 16) | ((i + 1 < size ? data[i + 1] : 0) << 8) | (i + 2 < size ? data[i + 2] : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// True when the attribute text of an opening <script ...> tag has a src attribute.
bool has_src_attribute(std::string_view attributes) {
    const std::string attrs = lowered(attributes);
    for (std::size_t pos = attrs.find("src"); pos != std::string::npos; pos = attrs.find("src", pos + 1)) {
        // The match must be a whole name: "data-src" fails here on the "-" before it, "srcset"
        // fails below on the "s" after it, and the search goes on behind either.
        const bool starts_name = pos == 0 || attrs[pos - 1] == ' ' || attrs[pos - 1] == '\t' ||
                                 attrs[pos - 1] == '\n' || attrs[pos - 1] == '\r';
        std::size_t after = pos + 3;
        while (after < attrs.size() && (attrs[after] == ' ' || attrs[after] == '\t')) ++after;
        const bool ends_name = after >= attrs.size() || attrs[after] == '=' || attrs[after] == ' ' ||
                               attrs[after] == '/' || attrs[after] == '>';
        if (starts_name && ends_name) return true;
    }
    return false;
}

}  // namespace

std::string sha256_base64(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
    // Encodes only the length EVP_Digest reports, 32 bytes for SHA-256 and so 44 characters, not
    // the whole buffer.
    return base64(digest.data(), length);
}

std::expected<std::string, std::string> registry_origin(std::string_view base_url) {
    constexpr std::string_view kHttps = "https://";
    // substr clamps its length, so a URL shorter than the prefix compares unequal here. The substr
    // after this check relies on the prefix being present.
    if (lowered(base_url.substr(0, kHttps.size())) != kHttps) {
        return std::unexpected("registry site is not an https URL: " + std::string(base_url));
    }
    std::string_view rest = base_url.substr(kHttps.size());
    // Cuts at the first path, query or fragment mark, or keeps everything when there is none:
    // "Host:8443/api" leaves "Host:8443". An "@" in the path is gone before the check below, which
    // therefore refuses only user information.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.empty() || rest.find('@') != std::string_view::npos) {
        return std::unexpected("registry site has no usable host: " + std::string(base_url));
    }
    return "https://" + lowered(rest);
}

std::vector<std::string> inline_script_hashes(std::string_view html) {
    std::vector<std::string> hashes;
    const std::string lower_html = lowered(html);
    std::size_t pos = 0;
    while ((pos = lower_html.find("<script", pos)) != std::string::npos) {
        const std::size_t name_end = pos + 7;
        if (name_end < lower_html.size() && lower_html[name_end] != '>' && lower_html[name_end] != ' ' &&
            lower_html[name_end] != '\t' && lower_html[name_end] != '\n' && lower_html[name_end] != '\r') {
            pos = name_end;  // <scripts>, <script-x>: another element
            continue;
        }
        // For "<script>a</script>" name_end and tag_end are both 7 and close is 9, so the one byte
        // at offset 8 is hashed.
        const std::size_t tag_end = lower_html.find('>', name_end);
        if (tag_end == std::string::npos) break;
        const std::size_t close = lower_html.find("</script", tag_end + 1);
        // An unclosed script ends the scan; hashes collected before it are still returned.
        if (close == std::string::npos) break;
        if (!has_src_attribute(std::string_view(lower_html).substr(name_end, tag_end - name_end))) {
            // The hash covers the exact bytes between the tags, as the browser sees them.
            hashes.push_back("'sha256-" + sha256_base64(html.substr(tag_end + 1, close - tag_end - 1)) + "'");
        }
        // Resumes behind the closing tag's name, so a "<script" written inside a script's text is
        // not taken for a tag.
        pos = close + 8;
    }
    return hashes;
}

std::string build_csp(const std::vector<CspDirective>& directives, std::string_view registry,
                      const std::vector<std::string>& script_hashes) {
    // Names are compared exactly, case included. With neither script-src nor default-src among the
    // directives, the hashes are not written.
    const bool has_script_src =
        std::ranges::any_of(directives, [](const CspDirective& d) { return d.name == "script-src"; });
    const std::string_view hash_target = has_script_src ? "script-src" : "default-src";
    std::string out;
    for (const CspDirective& directive : directives) {
        if (!out.empty()) out += "; ";
        out += directive.name;
        for (const std::string& source : directive.sources) {
            out += ' ';
            // Only a source equal to the whole placeholder is replaced; one that merely contains
            // it is copied as it stands.
            out += source == kRegistryOriginPlaceholder ? std::string(registry) : source;
        }
        if (directive.name == hash_target) {
            for (const std::string& hash : script_hashes) out += ' ' + hash;
        }
    }
    return out;
}

}  // namespace nolt::shell
