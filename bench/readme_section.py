"""Puts a section into a figures file of bench/ (README.md: the script core;
components.md: the libraries and controls): the section that starts with the
same "## " title is replaced, or the section is added at the end.  The
benchmark scripts call put_section(readme, section) with the section's text."""


import re


def put_section(readme, section):
    title = section.split('\n', 1)[0]
    body = open(readme, encoding='utf-8').read()
    if title + '\n' in body:
        body = re.sub(re.escape(title) + r'\n.*?(?=\n## |\Z)', lambda _: section.rstrip('\n') + '\n', body,
                      flags=re.S)
    else:
        body = body.rstrip('\n') + '\n\n' + section
    open(readme, 'w', encoding='utf-8').write(body)
