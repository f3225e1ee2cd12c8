// No circles in the source tree: between parts (a header and its source
// file are one part, X.h and X.cpp; a file that includes X.h uses part X)
// and between folders (a file in one folder that includes a header of
// another). A circle of parts is two files that call each other in a loop
// as well, since a part calls another only through its header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using Graph = std::map<std::string, std::set<std::string>>;

struct Uses {
    Graph parts;
    Graph folders;
    std::vector<std::string> unresolved; // "FILE: NAME" of an include found nowhere
};

// The includes in quotes of every source file under root's src/ and
// tools/, each looked for beside the file, then from src/, then from tools/
// (the include directories of the build).
Uses ReadUses(const std::string& root) {
    std::set<std::string> files;
    for (const char* top : {"src", "tools"}) {
        fs::path dir = fs::path(root) / top;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".s"))
                files.insert(fs::relative(e.path(), root).string());
        }
    }
    auto part = [](const std::string& file) { return fs::path(file).replace_extension().string(); };
    auto folder = [](const std::string& file) { return fs::path(file).parent_path().string(); };
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    Uses uses;
    for (const std::string& file : files) {
        std::ifstream in(fs::path(root) / file);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            std::string found;
            for (const std::string& base :
                 {folder(file), std::string("src"), std::string("tools")}) {
                std::string candidate = (fs::path(base) / m[1].str()).lexically_normal().string();
                if (files.count(candidate)) {
                    found = candidate;
                    break;
                }
            }
            if (found.empty()) {
                uses.unresolved.push_back(file + ": " + m[1].str());
                continue;
            }
            if (part(file) != part(found)) uses.parts[part(file)].insert(part(found));
            if (folder(file) != folder(found)) uses.folders[folder(file)].insert(folder(found));
        }
    }
    return uses;
}

// The circles of a graph: its strongly connected components of more than
// one node (Tarjan), each as its nodes in order, joined by " -> ".
std::vector<std::string> Circles(const Graph& g) {
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::string> circles;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& n) {
        index[n] = low[n] = next++;
        stack.push_back(n);
        onStack.insert(n);
        auto it = g.find(n);
        if (it != g.end())
            for (const std::string& w : it->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[n] = std::min(low[n], low[w]);
                } else if (onStack.count(w)) {
                    low[n] = std::min(low[n], index[w]);
                }
            }
        if (low[n] != index[n]) return;
        std::vector<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.push_back(w);
        } while (w != n);
        if (component.size() < 2) return;
        std::sort(component.begin(), component.end());
        std::string text;
        for (const std::string& c : component) text += (text.empty() ? "" : " -> ") + c;
        circles.push_back(text);
    };
    for (const auto& [n, _] : g)
        if (!index.count(n)) visit(n);
    return circles;
}

std::string Lines(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += "  " + x + "\n";
    return s;
}

TEST(IncludeCircles, NoPartsAndNoFoldersUseEachOtherInALoop) {
    Uses uses = ReadUses(TW_SOURCE_DIR);
    ASSERT_GT(uses.parts.size(), 50u) << "no sources found under " TW_SOURCE_DIR;
    EXPECT_TRUE(uses.unresolved.empty()) << "includes found nowhere:\n" << Lines(uses.unresolved);
    std::vector<std::string> parts = Circles(uses.parts);
    EXPECT_TRUE(parts.empty()) << "parts in a circle:\n" << Lines(parts);
    std::vector<std::string> folders = Circles(uses.folders);
    EXPECT_TRUE(folders.empty()) << "folders in a circle:\n" << Lines(folders);
}

// The check itself finds what it is for: a loop of three parts through a
// header and a source file, and two folders that include each other, in a
// small tree beside an unrelated part that uses them.
TEST(IncludeCircles, TheCheckFindsALoopOfPartsAndOfFolders) {
    std::string root = twtest::MakeTempDir("tw-circles");
    fs::create_directories(root + "/src/a");
    fs::create_directories(root + "/tools/b");
    twtest::WriteFile(root + "/src/a/one.h", "#pragma once\n#include \"a/two.h\"\n");
    twtest::WriteFile(root + "/src/a/two.cpp", "  #  include \"b/three.h\"\n");
    twtest::WriteFile(root + "/src/a/two.h", "#pragma once\n");
    twtest::WriteFile(root + "/tools/b/three.cpp", "#include \"a/one.h\"\n#include <vector>\n");
    twtest::WriteFile(root + "/tools/b/three.h", "#pragma once\n");
    twtest::WriteFile(root + "/tools/b/top.cpp", "#include \"three.h\"\n#include \"gone.h\"\n");
    Uses uses = ReadUses(root);
    EXPECT_EQ(Circles(uses.parts),
              std::vector<std::string>{"src/a/one -> src/a/two -> tools/b/three"});
    EXPECT_EQ(Circles(uses.folders), std::vector<std::string>{"src/a -> tools/b"});
    EXPECT_EQ(uses.unresolved, std::vector<std::string>{"tools/b/top.cpp: gone.h"});
    fs::remove_all(root);
}

} // namespace
