/*
 * Builds a page's Content-Security-Policy from its HTML, so that its inline scripts and styles run
 * by their hashes and others do not. pagePolicy parses the page with libxml2, collect walks the
 * tree and gathers the hashes, and the two sets are joined into the policy. Any change to an
 * inline block changes its hash, so the policy must be made from the page as served.
 */
#include "PagePolicy.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <set>

namespace zvserver {
namespace {

std::string sha256Source(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // Base64 turns 32 bytes into 44 characters; the one more is for the zero EVP_EncodeBlock
    // writes at the end.
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(encoded)) + "'";
}

std::string textOf(xmlNode* node) {
    // libxml2 returns a copy that the caller must free.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<char*>(content) : "";
    xmlFree(content);
    return text;
}

struct Inline {
    // Sets, so a block that occurs twice is listed once.
    std::set<std::string> scripts, styles;
    bool attributes = false;  // an event handler or style attribute: hashes then cover those too
};

// Goes through siblings in the loop and into children by recursion.
void collect(xmlNode* node, Inline& found) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const char* name = reinterpret_cast<const char*>(node->name);
        // A script with a src needs no hash: the policy's 'self' covers those from the page's own
        // origin.
        if (std::strcmp(name, "script") == 0 && !xmlHasProp(node, BAD_CAST "src"))
            found.scripts.insert(sha256Source(textOf(node)));
        else if (std::strcmp(name, "style") == 0)
            found.styles.insert(sha256Source(textOf(node)));
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            const char* attributeName = reinterpret_cast<const char*>(attribute->name);
            bool handler = std::strncmp(attributeName, "on", 2) == 0;
            if (!handler && std::strcmp(attributeName, "style") != 0)
                continue;
            xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
            std::string text = value ? reinterpret_cast<char*>(value) : "";
            xmlFree(value);
            (handler ? found.scripts : found.styles).insert(sha256Source(text));
            found.attributes = true;
        }
        collect(node->children, found);
    }
}

}  // namespace

std::string pagePolicy(const std::string& html) {
    Inline found;
    // If no document comes back, the policy has no hashes and inline code stays blocked.
    if (htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "utf-8",
                                             HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)) {
        collect(xmlDocGetRootElement(document), found);
        xmlFreeDoc(document);
    }
    // Browsers apply hashes to attributes only with this keyword, so it is added only when the
    // page has such attributes.
    std::string hashes = found.attributes ? " 'unsafe-hashes'" : "";
    std::string scripts = hashes, styles = hashes;
    for (const std::string& hash : found.scripts)
        scripts += " " + hash;
    for (const std::string& hash : found.styles)
        styles += " " + hash;
    // 'wasm-unsafe-eval' permits compiling WebAssembly without permitting JavaScript's eval.
    return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'" + scripts + "; style-src 'self'" + styles +
           "; img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; worker-src 'self';"
           " manifest-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

}  // namespace zvserver
