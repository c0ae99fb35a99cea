"""The files embedded in the program (resources/), one module for each file it makes, and what they share."""
