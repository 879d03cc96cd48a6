-- Tables the client reads and writes through the REST paths.
SET ROLE brevanto_owner;

CREATE TABLE public.app_config (
  key        text PRIMARY KEY,
  text_value text,
  updated_at timestamptz NOT NULL DEFAULT now()
);

-- The server's copy of the question catalogue: served to signed-in accounts
-- and used to map questions to subjects. json keeps the language order.
CREATE TABLE public.questions (
  id            text PRIMARY KEY,
  subject_id    text NOT NULL,
  correct_index int NOT NULL CHECK (correct_index BETWEEN 0 AND 3),
  translations  json NOT NULL DEFAULT '{}',
  licenses      jsonb NOT NULL DEFAULT '[]',
  image_ref     text,
  explanation   text NOT NULL DEFAULT '',
  difficulty    int NOT NULL DEFAULT 1,
  is_free       boolean NOT NULL DEFAULT false
);
CREATE INDEX questions_subject_idx ON public.questions (subject_id);

CREATE TABLE public.profiles (
  id                 uuid PRIMARY KEY REFERENCES auth.users(id) ON DELETE CASCADE,
  username           text,
  avatar_url         text,
  leaderboard_opt_in boolean NOT NULL DEFAULT false,
  email_opt_in       boolean NOT NULL DEFAULT false,
  created_at         timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX profiles_username_lower_uidx ON public.profiles (lower(username));

-- Substrings refused in user names (lower case).
CREATE TABLE public.blocked_names (
  fragment text PRIMARY KEY CHECK (fragment = lower(fragment))
);

CREATE TABLE public.user_game_state (
  user_id           uuid PRIMARY KEY REFERENCES auth.users(id) ON DELETE CASCADE,
  total_xp          int NOT NULL DEFAULT 0,
  total_answered    int NOT NULL DEFAULT 0,
  total_correct     int NOT NULL DEFAULT 0,
  gems              int NOT NULL DEFAULT 0,
  best_streak       int NOT NULL DEFAULT 0,
  daily_streak      int NOT NULL DEFAULT 1,
  last_played_day   date,
  today_xp          int NOT NULL DEFAULT 0,
  daily_goal_xp     int NOT NULL DEFAULT 30,
  power_up_freeze   int NOT NULL DEFAULT 1,
  power_up_fifty    int NOT NULL DEFAULT 2,
  power_up_doublexp int NOT NULL DEFAULT 1,
  updated_at        timestamptz
);
CREATE INDEX user_game_state_xp_idx ON public.user_game_state (total_xp DESC);

CREATE TABLE public.user_subject_stats (
  user_id    uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  subject_id text NOT NULL,
  answered   int NOT NULL,
  correct    int NOT NULL,
  PRIMARY KEY (user_id, subject_id)
);

CREATE TABLE public.user_unlocked_badges (
  user_id    uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  badge_id   text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, badge_id)
);

CREATE TABLE public.user_settings (
  user_id               uuid PRIMARY KEY REFERENCES auth.users(id) ON DELETE CASCADE,
  theme                 text NOT NULL DEFAULT 'cirrus',
  display_language      text NOT NULL DEFAULT 'DE',
  selected_license      text NOT NULL DEFAULT 'PPL_A',
  exam_mode             boolean NOT NULL DEFAULT false,
  lang_switch_enabled   boolean NOT NULL DEFAULT false,
  cockpit_clock_enabled boolean NOT NULL DEFAULT false,
  cockpit_clock_mode    text NOT NULL DEFAULT 'today',
  study_time_minute     int NOT NULL DEFAULT 1080,
  updated_at            timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.answer_events (
  user_id      uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  client_uuid  uuid NOT NULL,
  question_id  text NOT NULL,
  was_correct  boolean NOT NULL,
  seconds_left real,
  chosen_index int,
  answered_at  timestamptz NOT NULL,
  received_at  timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, client_uuid)
);
CREATE INDEX answer_events_user_time_idx ON public.answer_events (user_id, answered_at);
CREATE INDEX answer_events_time_idx ON public.answer_events (answered_at);

-- Per account and UTC day, kept by batch_record_answers so the daily board
-- reads one row per player instead of every event of the day.
CREATE TABLE public.answer_daily (
  user_id  uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  day      date NOT NULL,
  answered bigint NOT NULL DEFAULT 0,
  wrong    bigint NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, day)
);
-- Serves the daily board in its order, so it stops after the first page.
CREATE INDEX answer_daily_board_idx ON public.answer_daily (day, wrong DESC, answered DESC, user_id);
-- Counts of a batch that found its account's day row held by another batch
-- still committing: kept here rather than waiting for that commit (and its
-- flush to disk), and added to the day row by a later batch or the board.
CREATE TABLE public.answer_daily_pending (
  user_id  uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  day      date NOT NULL,
  answered bigint NOT NULL,
  wrong    bigint NOT NULL
);
CREATE INDEX answer_daily_pending_idx ON public.answer_daily_pending (user_id, day);

CREATE TABLE public.question_comments (
  id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  question_id text NOT NULL,
  user_id     uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  lang        text NOT NULL DEFAULT 'de',
  body        text NOT NULL CHECK (char_length(body) BETWEEN 1 AND 2000),
  parent_id   uuid REFERENCES public.question_comments(id) ON DELETE CASCADE,
  deleted     boolean NOT NULL DEFAULT false,
  created_at  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX question_comments_question_idx ON public.question_comments (question_id, created_at);
CREATE INDEX question_comments_user_idx ON public.question_comments (user_id, created_at);

-- Words and link patterns (POSIX regular expressions, matched
-- case-insensitively) that refuse a comment.
CREATE TABLE public.blocked_comment_patterns (
  pattern text PRIMARY KEY
);

CREATE TABLE public.user_blocks (
  blocker_id uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  blocked_id uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (blocker_id, blocked_id),
  CHECK (blocker_id <> blocked_id)
);

CREATE TABLE public.comment_reports (
  id          bigserial PRIMARY KEY,
  reporter_id uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  comment_id  uuid NOT NULL REFERENCES public.question_comments(id) ON DELETE CASCADE,
  reason      text,
  created_at  timestamptz NOT NULL DEFAULT now(),
  UNIQUE (reporter_id, comment_id)
);

CREATE TABLE public.user_reports (
  id               bigserial PRIMARY KEY,
  reporter_id      uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  reported_user_id uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  reason           text,
  created_at       timestamptz NOT NULL DEFAULT now(),
  UNIQUE (reporter_id, reported_user_id),
  CHECK (reporter_id <> reported_user_id)
);

RESET ROLE;
