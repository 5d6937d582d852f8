"""Reading C++ source text for the checks: bracket matching."""


def matching(text, start, opening, closing):
    """The index of the bracket that closes the one at or after `start`; the text's end when none does."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i
    return len(text)
