// What every XML file the program writes must pass: one declaration, and
// pugixml and Python's parser on the Linux side read it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "tests/unix_shell.h"

namespace standard_xml {

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ExpectStandardXml(const std::string& path)
{
    const std::string text = ReadBytes(path);
    ASSERT_EQ(text.rfind("<?xml", 0), 0u) << path;
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << path;
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration))
        << path;
    const std::string unixPath = unix_shell::UnixPath(path);
    const std::string verdict = path + ".python";
    ASSERT_TRUE(unix_shell::RunUnixShell("/usr/bin/python3 -c 'import sys, xml.dom.minidom; "
                                         "xml.dom.minidom.parse(sys.argv[1])' '" + unixPath + "' && echo read > '" +
                                         unix_shell::UnixPath(verdict) + "'"));
    EXPECT_EQ(ReadBytes(verdict).substr(0, 4), "read") << path;
    DeleteFileA(verdict.c_str());
}

}  // namespace standard_xml
