// A cursor over a pugixml document that keeps its first error as the
// plug-in's does, for the tests of the XML forms of blanks: fast, in
// memory, and able to fail after a given number of steps.
#pragma once

#include <pugixml.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "blanks/model/blank_xml_cursor.h"

// Gives tests an XML cursor held in memory by keeping the path of pugixml nodes from the root to
// the current one. BeginElement and FindChild lengthen the path, EndElement shortens it, and
// NextSibling swaps its last node. Each override first calls Step, which counts the call when
// failAfter is set and refuses everything once failed is true. A lookup that finds nothing returns
// false without setting failed.
class PugiCursor : public TBlankXmlCursor {
public:
    pugi::xml_document doc;
    std::vector<pugi::xml_node> path;
    bool failed = false;
    // A step number after which every step fails (-1: never).
    int failAfter = -1;

    explicit PugiCursor(const char* xml = "<object/>")
    {
        doc.load_string(xml);
        path.push_back(doc.first_child());
    }
    pugi::xml_node Here() { return path.back(); }
    std::string Xml()
    {
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.str();
    }

    bool BeginElement(std::string_view name) override
    {
        if (!Step()) return false;
        // pugixml wants a zero-terminated name, which a string_view doesn't promise, hence the
        // temporary string.
        path.push_back(Here().append_child(std::string(name).c_str()));
        return true;
    }
    bool EndElement() override
    {
        // The root stays on the path, so Here has a node to return; trying to leave it fails the
        // cursor.
        if (!Step() || path.size() < 2) return Fail();
        path.pop_back();
        return true;
    }
    bool SetAttr(std::string_view name, std::string_view value) override
    {
        if (!Step()) return false;
        Here().append_attribute(std::string(name).c_str()) = std::string(value).c_str();
        return true;
    }
    bool PutText(std::string_view text) override
    {
        if (!Step()) return false;
        Here().text() = std::string(text).c_str();
        return true;
    }
    bool FindChild(std::string_view name) override
    {
        if (!Step()) return false;
        pugi::xml_node child = Here().child(std::string(name).c_str());
        if (!child) return false;
        path.push_back(child);
        return true;
    }
    bool GetAttr(std::string_view name, std::string& value) override
    {
        if (!Step()) return false;
        pugi::xml_attribute a = Here().attribute(std::string(name).c_str());
        // value is left as it was, so a caller's default survives a missing attribute.
        if (!a) return false;
        value = a.value();
        return true;
    }
    bool GetText(std::string& text) override
    {
        if (!Step()) return false;
        // An element without text gives an empty string and still succeeds.
        text = Here().text().get();
        return true;
    }

    bool NextSibling() override
    {
        if (!Step()) return false;
        pugi::xml_node next = Here().next_sibling();
        while (next && next.type() != pugi::node_element)
            next = next.next_sibling();
        if (!next) return false;
        path.back() = next;
        return true;
    }

private:
    int steps = 0;
    bool Fail() { failed = true; return false; }
    bool Step()
    {
        // With failAfter 2 the counter is 0 and 1 for two good steps, and the third call sees 2
        // and fails.
        if (failAfter >= 0 && steps++ >= failAfter)
            failed = true;
        return !failed;
    }
};
