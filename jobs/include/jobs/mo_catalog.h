// A compiled gettext catalog (.mo file) read into memory, so that a catalog of a language other
// than the process's can be looked up, from any thread, without touching the process locale.
#pragma once

#include <map>
#include <string>

// Reads the message catalog `path` into `messages`: original text to translation, for every
// message with a translation (a plural message by its singular, with its first form). The
// catalog's header entry (the empty original) is left out. Either byte order is read. False,
// with `error` saying why, when the file cannot be read or is no well-formed catalog.
bool ReadMoCatalog(const std::string& path, std::map<std::string, std::string>* messages, std::string* error);
