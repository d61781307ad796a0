#pragma once
// The web pages: each is the JSON answer of its API twin with what the page
// shows besides (names, texts made for reading), rendered through a
// template. Every text comes out HTML-escaped.
#include "BoardService.h"

#include <string>

namespace velorun::board {

struct Page {
    int status = 200;
    std::string html;
};

class BoardPages {
public:
    explicit BoardPages(BoardService& service) : service(service) {}

    Page home();
    Page level(const std::string& checksum, const std::string& offset, const std::string& physics = "");
    Page run(const std::string& id);
    Page player(const std::string& name);
    Page error(int status, const std::string& message);

private:
    Page render(const std::string& name, nlohmann::json data);
    // The page of a failed answer.
    Page failed(const Answer& answer);
    std::string levelName(const std::string& checksum);

    BoardService& service;
};

} // namespace velorun::board
