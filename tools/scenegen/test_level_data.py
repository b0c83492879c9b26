"""The level-file loader refuses a faulty file, naming the file and the field.

    python3 -m unittest discover -s tools/scenegen -p 'test_*.py'     (scripts/check-scenes.sh)
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import campaign_levels  # noqa: E402
import free_drive  # noqa: E402
import level_data as ld  # noqa: E402

STORY_1 = os.path.join(ld.LEVELS_DIR, "story-1.toml")


class LevelFileFaults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        with open(STORY_1) as f:
            self.good = f.read()

    def load(self, text, name="story-1.toml"):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(text)
        return ld.load(path, campaign_levels.level_schema(story=True))

    def test_faults_are_refused_naming_the_file_and_the_field(self):
        # (what is wrong, the change to story-1.toml, what the message must say)
        cases = [
            ("unknown field", ("scenery_seed = 100", "scenery_seed = 100\nscenery_sead = 3"),
             ["story-1.toml", "unknown field 'scenery_sead'"]),
            ("unknown field in a table", ("siren = false", "siren = false\nsirens = true"),
             ["story-1.toml: finish", "unknown field 'sirens'"]),
            ("missing field", ("at = 220 ", "# at = 220 "), ["story-1.toml: finish", "missing field 'at'"]),
            ("missing table", ("[road]\n", "[roads]\n"), ["story-1.toml", "unknown field 'roads'"]),
            ("wrong type", ("at = 220 ", 'at = "far" '), ["story-1.toml: finish.at", "wants a number"]),
            ("whole number wanted", ("scenery_seed = 100", "scenery_seed = 100.5"),
             ["story-1.toml: scenery_seed", "whole number"]),
            ("bad point", ("hand_over = [5, 8]", "hand_over = [5, 8, 1]"),
             ["story-1.toml: walk.hand_over", "[x, z]"]),
            ("unknown piece kind", ('kind = "windmill"', 'kind = "windmil"'),
             ["story-1.toml: piece[2]", "'windmil'"]),
            ("unknown field in a piece", ("at = [-25, 40]", "atx = [-25, 40]"),
             ["story-1.toml: piece[2] (windmill)", "unknown field 'atx'"]),
            ("missing field in a thing", ('at = [110.0, 196], look = "fan"', "at = [110.0, 196]"),
             ["story-1.toml: piece[1] (group 'Crowd').things[0] (person 'Fan0')", "missing field 'look'"]),
            ("unknown role", ('role = "choor"', 'role = "chorus"'),
             ["story-1.toml: piece[1] (group 'Crowd').role", "'chorus'"]),
            ("bad colour", ('colour = "#a0a0a0"', 'colour = "grey"'),
             ["story-1.toml: piece[0] (cutscene 'Intro').actors[1] (car 'ParkedCar').colour", "#rrggbb"]),
            ("no such vehicle", ('yaw = 90, colour = "#a0a0a0"', 'yaw = 90, colour = "#a0a0a0", model = 6'),
             ["story-1.toml: piece[0] (cutscene 'Intro').actors[1] (car 'ParkedCar').model", "from 0 to 5"]),
            ("bad button call", ('press = "Gamemanager.L1Skip"', 'press = "L1Skip"'),
             ["story-1.toml: piece[0] (cutscene 'Intro').skip_button.press"]),
            ("bad curve key", ("keys = [[0, 150], [4, 210]]", "keys = [[0, 150], [4]]"),
             ["story-1.toml: piece[3] (cutscene 'FinishScene').clip.tracks[0].keys[1]"]),
            ("not TOML", ("[road]\n", "[road\n"), ["story-1.toml", "not valid TOML"]),
        ]
        for what, (old, new), said in cases:
            with self.subTest(what):
                self.assertIn(old, self.good)
                with self.assertRaises(ld.LevelDataError) as caught:
                    self.load(self.good.replace(old, new, 1))
                for part in said:
                    self.assertIn(part, str(caught.exception))

    def test_a_good_file_loads_with_its_defaults(self):
        level = self.load(self.good)
        self.assertEqual(level["road"]["points"][0], (9, 8))
        self.assertIs(level["night"], False)
        self.assertEqual([p["kind"] for p in level["piece"]], ["cutscene", "group", "windmill", "cutscene"])
        self.assertEqual(level["piece"][2]["clear"], 8)  # the windmill's default clearance

    def test_the_test_drive_wants_a_model_and_a_colour_for_every_car(self):
        with open(os.path.join(ld.LEVELS_DIR, "test-drive.toml")) as f:
            text = f.read()
        self.assertIn("per_lane = 4", text)
        path = os.path.join(self.folder, "test-drive.toml")
        with open(path, "w") as f:
            f.write(text.replace("per_lane = 4", "per_lane = 5"))
        with self.assertRaises(ld.LevelDataError) as caught:
            free_drive.load_layout(path)
        self.assertIn("test-drive.toml: traffic.models", str(caught.exception))

    def test_level_files_are_numbered_without_gaps(self):
        for n in (1, 3):
            open(os.path.join(self.folder, "story-%d.toml" % n), "w").close()
        with self.assertRaises(ld.LevelDataError) as caught:
            ld.level_files("story", self.folder)
        self.assertIn("story-1.toml, story-3.toml", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
