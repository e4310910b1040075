// The last line of the program's script: it ran to its end (page.js reads it).
kerrowindStart.script = true;
