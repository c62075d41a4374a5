// DOS's case folding (fold.cpp).
#ifndef LOMSAP_HOST_FOLD_H
#define LOMSAP_HOST_FOLD_H

#include <string>

namespace host {

// DOS folds only a to z and A to Z; every other byte stays.
int to_upper(int c);
int to_lower(int c);
std::string upper(std::string s);
std::string lower(std::string s);
// The upper-case form of s, in a buffer kept until the next call.
const std::string &upper_tmp(const std::string &s);

} // namespace host

#endif
