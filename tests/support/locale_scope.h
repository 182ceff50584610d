// The test process in another locale for a while (LC_ALL set, LANGUAGE
// unset), put back as it was at the end of the scope: for in-process tests
// of texts that follow the locale (the system's reasons, Japanese under
// ja_JP; the ja_JP locales come from make deps).
#pragma once

#include <stdlib.h>

#include <string>

namespace tavik::test {

class LocaleScope {
public:
    explicit LocaleScope(const char* locale) {
        for (Saved* s : {&all_, &language_}) {
            const char* v = ::getenv(s->name);
            s->had = v != nullptr;
            if (v) s->value = v;
        }
        ::setenv("LC_ALL", locale, 1);
        ::unsetenv("LANGUAGE");
    }
    ~LocaleScope() {
        for (Saved* s : {&all_, &language_}) {
            if (s->had) ::setenv(s->name, s->value.c_str(), 1);
            else ::unsetenv(s->name);
        }
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    struct Saved {
        const char* name;
        bool had = false;
        std::string value;
    };
    Saved all_{"LC_ALL", false, {}};
    Saved language_{"LANGUAGE", false, {}};
};

}  // namespace tavik::test
