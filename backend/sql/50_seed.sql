-- Starting content of a fresh database.
SET ROLE brevanto_owner;

INSERT INTO public.app_config (key, text_value) VALUES
  ('catalog_version', 'Brevanto local 1'),
  ('catalog_source', 'Local backend');

INSERT INTO private.settings (key, value) VALUES
  ('comments_per_hour', '20');

INSERT INTO public.blocked_names (fragment) VALUES
  ('admin'), ('moderator'), ('support'), ('brevanto'), ('palomir'), ('official');

INSERT INTO public.blocked_comment_patterns (pattern) VALUES
  ('https?://'), ('www\.'), ('\m[a-z0-9-]+\.(com|net|org|io|de)\M'),
  ('\mscam\M'), ('\midiot\M');

-- A small sample so the catalogue and subject activity answer with rows.
INSERT INTO public.questions (id, subject_id, correct_index, translations, licenses, explanation, difficulty, is_free) VALUES
  ('1000', 'AIR_LAW', 1,
   '{"EN":{"q":"Who is finally responsible for the safe conduct of a flight?","options":["The air traffic controller","The pilot in command","The aircraft owner","The flight school"]},"DE":{"q":"Wer ist letztlich für die sichere Durchführung eines Fluges verantwortlich?","options":["Der Fluglotse","Der verantwortliche Pilot","Der Halter des Luftfahrzeugs","Die Flugschule"]}}',
   '["PPL_A","SPL"]', 'The pilot in command has the final authority and responsibility.', 1, true),
  ('1517', 'METEOROLOGY', 2,
   '{"EN":{"q":"How does air temperature usually change with height in the standard atmosphere?","options":["It rises by 2 °C per 1000 ft","It stays constant","It falls by about 2 °C per 1000 ft","It falls by 10 °C per 1000 ft"]},"DE":{"q":"Wie ändert sich die Temperatur in der Standardatmosphäre üblicherweise mit der Höhe?","options":["Sie steigt um 2 °C pro 1000 ft","Sie bleibt gleich","Sie sinkt um etwa 2 °C pro 1000 ft","Sie sinkt um 10 °C pro 1000 ft"]}}',
   '["PPL_A","SPL"]', 'The standard lapse rate is about 2 °C per 1000 ft.', 1, true),
  ('3123', 'NAVIGATION', 0,
   '{"EN":{"q":"What is one nautical mile?","options":["1852 m","1609 m","1000 m","2000 m"]},"DE":{"q":"Wie lang ist eine nautische Meile?","options":["1852 m","1609 m","1000 m","2000 m"]}}',
   '["PPL_A","SPL"]', 'One nautical mile is one minute of latitude, 1852 m.', 1, true);

RESET ROLE;
