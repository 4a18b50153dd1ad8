#pragma once
// A file from elsewhere (a design, a dispersion's state, a batch line's
// design) is read only if it is a regular file: a FIFO would block the
// reader forever, a device could be read without end, a folder is not a
// text. Its size is bounded before it is held in memory.

#include <cstddef>
#include <string>
#include <variant>

// Why a file could not be read, in French ("le fichier n'existe pas",
// "ce n'est pas un fichier ordinaire (un tube nommé)").
struct TReadRefusal {
    std::string reason;
};

// The whole text of the regular file at `path`, at most `maxBytes` long
// (more is a refusal: "le fichier dépasse 16 Mio"). Opening does not block,
// whatever `path` names.
std::variant<std::string, TReadRefusal> ReadRegularFile(const std::string& path,
                                                        std::size_t maxBytes);
