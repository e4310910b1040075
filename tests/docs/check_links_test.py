#!/usr/bin/python3
"""The link check itself, on a small tree of its own: what it must report and what it must let be."""
import os
import tempfile
import unittest

import check_links


class CheckLinksTest(unittest.TestCase):
    def test_reports_missing_files_and_headings_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as root:
            files = {
                "README.md": "# Top\n## Get it\n## Get it\n"
                             "[ok](docs/b.md#the-rules-written-once) [ok](#get-it-1) [ok](docs/) [ok](https://example.org/x)\n"
                             "[gone](docs/gone.md) [bad](#nope) ![img](docs/x.png) [bad](docs/b.md#get-it)\n"
                             "`[in code](nowhere.md)`\n```\n[in a block](nowhere.md)\n```\n",
                "docs/b.md": "## The rules, written `once`\n",
                "build/made.md": "[made](nowhere.md)\n",
            }
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                    f.write(text)
            self.assertEqual(check_links.broken_links(root), [
                "README.md:5: docs/gone.md (no such file)",
                "README.md:5: #nope (no such heading)",
                "README.md:5: docs/x.png (no such file)",
                "README.md:5: docs/b.md#get-it (no such heading)",
            ])


if __name__ == "__main__":
    unittest.main()
