-- Remote procedures. Each takes the calling account from the verified
-- token (auth.uid()), never from a parameter.
SET ROLE brevanto_owner;

CREATE FUNCTION public.delete_own_account() RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
BEGIN
  -- Profile, progress, comments, blocks, reports, sessions and identities
  -- go with the account (foreign keys cascade).
  DELETE FROM auth.users WHERE id = private.require_uid();
END
$$;

CREATE FUNCTION public.upsert_game_state(
  p_total_xp int, p_total_answered int, p_total_correct int, p_gems int,
  p_best_streak int, p_daily_streak int, p_last_played_day date, p_today_xp int,
  p_daily_goal_xp int, p_power_up_freeze int, p_power_up_fifty int, p_power_up_doublexp int)
  RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
BEGIN
  INSERT INTO public.user_game_state AS g (
    user_id, total_xp, total_answered, total_correct, gems, best_streak, daily_streak,
    last_played_day, today_xp, daily_goal_xp, power_up_freeze, power_up_fifty,
    power_up_doublexp, updated_at)
  VALUES (private.require_uid(), p_total_xp, p_total_answered, p_total_correct, p_gems,
    p_best_streak, p_daily_streak, p_last_played_day, p_today_xp, p_daily_goal_xp,
    p_power_up_freeze, p_power_up_fifty, p_power_up_doublexp, now())
  ON CONFLICT (user_id) DO UPDATE SET
    total_xp = EXCLUDED.total_xp, total_answered = EXCLUDED.total_answered,
    total_correct = EXCLUDED.total_correct, gems = EXCLUDED.gems,
    best_streak = EXCLUDED.best_streak, daily_streak = EXCLUDED.daily_streak,
    last_played_day = EXCLUDED.last_played_day, today_xp = EXCLUDED.today_xp,
    daily_goal_xp = EXCLUDED.daily_goal_xp, power_up_freeze = EXCLUDED.power_up_freeze,
    power_up_fifty = EXCLUDED.power_up_fifty, power_up_doublexp = EXCLUDED.power_up_doublexp,
    updated_at = now();
END
$$;

-- The whole batch is checked before anything is stored, so a malformed
-- element refuses the batch instead of losing part of it silently.
CREATE FUNCTION public.batch_record_answers(p_payload jsonb) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
DECLARE
  uid uuid := private.require_uid();
  e jsonb;
  n int := 0;
  v_days date[];
  v_answered bigint[];
  v_wrong bigint[];
BEGIN
  IF p_payload IS NULL OR jsonb_typeof(p_payload) <> 'array' THEN
    RAISE EXCEPTION 'invalid_payload' USING DETAIL = 'p_payload must be a JSON array';
  END IF;
  FOR e IN SELECT value FROM jsonb_array_elements(p_payload) LOOP
    IF jsonb_typeof(e) <> 'object'
       OR jsonb_typeof(e -> 'question_id') IS DISTINCT FROM 'string'
       OR coalesce(e ->> 'question_id', '') = ''
       OR jsonb_typeof(e -> 'was_correct') IS DISTINCT FROM 'boolean'
       OR jsonb_typeof(e -> 'answered_at') IS DISTINCT FROM 'string'
       -- ISO-8601 only: PostgreSQL would also take words such as 'yesterday'.
       OR (e ->> 'answered_at') !~ '^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|z|[+-]\d{2}(:?\d{2})?)$'
       OR jsonb_typeof(e -> 'client_uuid') IS DISTINCT FROM 'string'
       OR private.try_uuid(e ->> 'client_uuid') IS NULL
       OR (e ? 'seconds_left' AND jsonb_typeof(e -> 'seconds_left') IS DISTINCT FROM 'number')
       OR (e ? 'chosen_index' AND (jsonb_typeof(e -> 'chosen_index') IS DISTINCT FROM 'number'
                                   OR (e ->> 'chosen_index') !~ '^-?[0-9]{1,9}$')) THEN
      RAISE EXCEPTION 'invalid_payload'
        USING DETAIL = format('element %s is not a valid answer event', n);
    END IF;
    n := n + 1;
  END LOOP;

  -- Only events stored now count, so a re-sent event is not counted twice.
  WITH stored AS (
    INSERT INTO public.answer_events
      (user_id, client_uuid, question_id, was_correct, seconds_left, chosen_index, answered_at)
    SELECT uid, (x.ev ->> 'client_uuid')::uuid, x.ev ->> 'question_id', (x.ev ->> 'was_correct')::boolean,
         (x.ev ->> 'seconds_left')::real, (x.ev ->> 'chosen_index')::int,
         (x.ev ->> 'answered_at')::timestamptz
    FROM jsonb_array_elements(p_payload) AS x(ev)
   -- One order for every batch keeps concurrent batches from deadlocking.
     ORDER BY (x.ev ->> 'client_uuid')::uuid
    ON CONFLICT (user_id, client_uuid) DO NOTHING
    RETURNING answered_at, was_correct),
  per_day AS (
    SELECT (answered_at AT TIME ZONE 'UTC')::date AS day, count(*) AS answered,
           count(*) FILTER (WHERE NOT was_correct) AS wrong
      FROM stored GROUP BY 1)
  SELECT array_agg(day ORDER BY day), array_agg(answered ORDER BY day), array_agg(wrong ORDER BY day)
    INTO v_days, v_answered, v_wrong
    FROM per_day;

  -- A day row is locked from its update to the commit, which waits for the
  -- disk: a batch that finds it held by another batch of this account
  -- leaves its counts beside it instead of queueing behind that commit.
  FOR i IN 1 .. coalesce(array_length(v_days, 1), 0) LOOP
    PERFORM 1 FROM public.answer_daily d WHERE d.user_id = uid AND d.day = v_days[i] FOR UPDATE SKIP LOCKED;
    IF FOUND THEN
      -- Holding the row: what other batches left for it goes in too.
      WITH moved AS (
        DELETE FROM public.answer_daily_pending p
         WHERE p.ctid IN (SELECT q.ctid FROM public.answer_daily_pending q
                           WHERE q.user_id = uid AND q.day = v_days[i] FOR UPDATE SKIP LOCKED)
        RETURNING p.answered, p.wrong)
      UPDATE public.answer_daily d
         SET answered = d.answered + v_answered[i] + coalesce((SELECT sum(m.answered) FROM moved m), 0),
             wrong = d.wrong + v_wrong[i] + coalesce((SELECT sum(m.wrong) FROM moved m), 0)
       WHERE d.user_id = uid AND d.day = v_days[i];
    ELSIF EXISTS (SELECT 1 FROM public.answer_daily d WHERE d.user_id = uid AND d.day = v_days[i]) THEN
      INSERT INTO public.answer_daily_pending (user_id, day, answered, wrong)
      VALUES (uid, v_days[i], v_answered[i], v_wrong[i]);
    ELSE
      -- The day's first batch; one that makes the row at the same time
      -- waits for the other once.
      INSERT INTO public.answer_daily AS d (user_id, day, answered, wrong)
      VALUES (uid, v_days[i], v_answered[i], v_wrong[i])
      ON CONFLICT (user_id, day) DO UPDATE
        SET answered = d.answered + EXCLUDED.answered, wrong = d.wrong + EXCLUDED.wrong;
    END IF;
  END LOOP;
END
$$;

-- Time between consecutive answers, a pause longer than five minutes
-- counting as a fresh start of 30 seconds.
CREATE FUNCTION public.study_seconds_today(p_since timestamptz) RETURNS int
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT coalesce(sum(CASE WHEN prev IS NULL OR answered_at - prev > interval '5 minutes' THEN 30
                           ELSE extract(epoch FROM answered_at - prev) END), 0)::int
    FROM (SELECT e.answered_at, lag(e.answered_at) OVER (ORDER BY e.answered_at) AS prev
            FROM public.answer_events e
           WHERE e.user_id = private.require_uid() AND e.answered_at >= p_since) t
$$;

CREATE FUNCTION public.recommend_for_user(p_limit int)
  RETURNS TABLE (question_id text, subject_id text, text text, similarity float8, reason text)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  WITH last AS (
    SELECT DISTINCT ON (e.question_id) e.question_id, e.was_correct, e.answered_at
      FROM public.answer_events e
     WHERE e.user_id = private.require_uid()
     ORDER BY e.question_id, e.answered_at DESC)
  SELECT q.id, q.subject_id,
         coalesce(q.translations -> 'DE' ->> 'q', q.translations -> 'EN' ->> 'q', ''),
         1.0::float8, 'answered_wrong'
    FROM last l JOIN public.questions q ON q.id = l.question_id
   WHERE NOT l.was_correct
   ORDER BY l.answered_at DESC, q.id
   LIMIT greatest(0, least(coalesce(p_limit, 10), 100))
$$;

CREATE FUNCTION public.ensure_guest_pilot_name() RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
DECLARE
  uid uuid := private.require_uid();
  guest boolean;
  candidate text;
BEGIN
  SELECT u.is_guest INTO guest FROM auth.users u WHERE u.id = uid;
  IF NOT coalesce(guest, false) THEN
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM public.profiles p
              WHERE p.id = uid AND coalesce(btrim(p.username), '') <> '') THEN
    RETURN;
  END IF;
  FOR attempt IN 1..20 LOOP
    candidate := 'Pilot_' || substr(replace(gen_random_uuid()::text, '-', ''), 1, 8);
    BEGIN
      INSERT INTO public.profiles AS p (id, username) VALUES (uid, candidate)
        ON CONFLICT (id) DO UPDATE SET username = EXCLUDED.username
        WHERE coalesce(btrim(p.username), '') = '';
      RETURN;
    EXCEPTION WHEN unique_violation THEN
      -- name taken meanwhile: draw another
    END;
  END LOOP;
  RAISE EXCEPTION 'pilot_name_unavailable';
END
$$;

-- Whether the caller and another account have blocked each other, either
-- way: a block hides both from each other, as the app promises.
CREATE FUNCTION private.blocked_either_way(p_other uuid) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT EXISTS (SELECT 1 FROM public.user_blocks b
                  WHERE (b.blocker_id = private.require_uid() AND b.blocked_id = p_other)
                     OR (b.blocker_id = p_other AND b.blocked_id = private.require_uid()))
$$;
-- Only the procedures below ask; a client must not learn who blocked it.
REVOKE ALL ON FUNCTION private.blocked_either_way(uuid) FROM PUBLIC;

CREATE FUNCTION public.list_question_comments(p_question_id text, p_lang text)
  RETURNS TABLE (id uuid, parent_id uuid, user_id uuid, username text, avatar_url text,
                 original_body text, original_lang text, display_body text,
                 translated boolean, created_at timestamptz)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT c.id, c.parent_id, c.user_id, p.username, p.avatar_url,
         c.body, c.lang, c.body, false, c.created_at
    FROM public.question_comments c
    LEFT JOIN public.profiles p ON p.id = c.user_id
   WHERE c.question_id = p_question_id
     AND NOT c.deleted
     AND NOT private.blocked_either_way(c.user_id)
   ORDER BY c.created_at, c.id
$$;

CREATE FUNCTION public.report_comment(p_comment_id uuid, p_reason text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
DECLARE
  uid uuid := private.require_uid();
BEGIN
  IF NOT EXISTS (SELECT 1 FROM public.question_comments c WHERE c.id = p_comment_id) THEN
    RAISE EXCEPTION 'comment_not_found';
  END IF;
  INSERT INTO public.comment_reports (reporter_id, comment_id, reason)
  VALUES (uid, p_comment_id, p_reason)
  ON CONFLICT (reporter_id, comment_id) DO NOTHING;
END
$$;

CREATE FUNCTION public.report_user(p_user_id uuid, p_reason text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
DECLARE
  uid uuid := private.require_uid();
BEGIN
  IF p_user_id = uid THEN
    RAISE EXCEPTION 'cannot_report_self';
  END IF;
  -- An unknown account is answered like a known one: reports must not
  -- tell which ids exist.
  INSERT INTO public.user_reports (reporter_id, reported_user_id, reason)
  SELECT uid, p_user_id, p_reason WHERE EXISTS (SELECT 1 FROM auth.users u WHERE u.id = p_user_id)
  ON CONFLICT (reporter_id, reported_user_id) DO NOTHING;
END
$$;

-- Boards list only accounts that opted in and carry a pilot name, as the
-- opt-in hint promises; "today" is the UTC day.
CREATE FUNCTION public.leaderboard_wrong_today()
  RETURNS TABLE (user_id uuid, username text, avatar_url text, wrong bigint, answered bigint)
  LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
#variable_conflict use_column
BEGIN
  -- Counts batches left beside their day rows are added in first, so the
  -- board reads one row per player in its index's order.
  IF EXISTS (SELECT 1 FROM public.answer_daily_pending) THEN
    WITH moved AS (
      DELETE FROM public.answer_daily_pending p
       WHERE p.ctid IN (SELECT q.ctid FROM public.answer_daily_pending q FOR UPDATE SKIP LOCKED)
      RETURNING p.user_id, p.day, p.answered, p.wrong)
    INSERT INTO public.answer_daily AS d (user_id, day, answered, wrong)
    SELECT m.user_id, m.day, sum(m.answered), sum(m.wrong) FROM moved m GROUP BY 1, 2 ORDER BY 1, 2
    ON CONFLICT ON CONSTRAINT answer_daily_pkey DO UPDATE
      SET answered = d.answered + EXCLUDED.answered, wrong = d.wrong + EXCLUDED.wrong;
  END IF;
  RETURN QUERY
  SELECT d.user_id, p.username, p.avatar_url, d.wrong, d.answered
    FROM public.answer_daily d
    JOIN public.profiles p ON p.id = d.user_id AND p.leaderboard_opt_in AND p.username IS NOT NULL
   WHERE private.require_uid() IS NOT NULL
     AND d.day = (now() AT TIME ZONE 'UTC')::date
     AND NOT private.blocked_either_way(d.user_id)
   ORDER BY d.wrong DESC, d.answered DESC, d.user_id
   LIMIT 50;
END
$$;

CREATE FUNCTION public.leaderboard_xp_alltime()
  RETURNS TABLE (user_id uuid, username text, avatar_url text, total_xp int, accuracy float8)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT g.user_id, p.username, p.avatar_url, g.total_xp,
         CASE WHEN g.total_answered > 0
              THEN least(g.total_correct, g.total_answered)::float8 / g.total_answered
              ELSE 0 END
    FROM public.user_game_state g
    JOIN public.profiles p ON p.id = g.user_id AND p.leaderboard_opt_in AND p.username IS NOT NULL
   WHERE private.require_uid() IS NOT NULL
     AND NOT private.blocked_either_way(g.user_id)
   ORDER BY g.total_xp DESC, g.user_id
   LIMIT 50
$$;

CREATE FUNCTION public.subject_stats_average()
  RETURNS TABLE (subject_id text, avg_accuracy float8, sample_users bigint)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT s.subject_id, avg(least(s.correct, s.answered)::float8 / s.answered), count(*)
    FROM public.user_subject_stats s
   WHERE private.require_uid() IS NOT NULL AND s.answered > 0 AND s.correct >= 0
   GROUP BY s.subject_id
   ORDER BY s.subject_id
$$;

-- Another account's figures only when it opted in to the boards.
CREATE FUNCTION public.subject_stats_of(p_user_id text)
  RETURNS TABLE (subject_id text, answered int, correct int)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT s.subject_id, s.answered, s.correct
    FROM public.user_subject_stats s
    JOIN public.profiles p ON p.id = s.user_id
   WHERE p.id = private.try_uuid(btrim(p_user_id))
     AND (p.leaderboard_opt_in OR p.id = private.require_uid())
   ORDER BY s.subject_id
$$;

CREATE FUNCTION public.search_players(p_query text)
  RETURNS TABLE (user_id uuid, username text, avatar_url text, total_xp int)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  WITH q AS (
    SELECT replace(replace(replace(btrim(coalesce(p_query, '')), '\', '\\'), '%', '\%'), '_', '\_') AS pat)
  SELECT p.id, p.username, p.avatar_url, coalesce(g.total_xp, 0)
    FROM public.profiles p
    LEFT JOIN public.user_game_state g ON g.user_id = p.id
    CROSS JOIN q
   WHERE private.require_uid() IS NOT NULL
     AND q.pat <> ''
     AND p.leaderboard_opt_in
     AND p.username ILIKE '%' || q.pat || '%' ESCAPE '\'
     AND NOT private.blocked_either_way(p.id)
   ORDER BY 4 DESC, p.username
   LIMIT 50
$$;

CREATE FUNCTION public.community_subject_activity()
  RETURNS TABLE (subject_id text, comments bigint, participants bigint, last_activity timestamptz)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT q.subject_id, count(c.id), count(DISTINCT c.user_id), max(c.created_at)
    FROM public.questions q
    LEFT JOIN public.question_comments c ON c.question_id = q.id AND NOT c.deleted
   WHERE private.require_uid() IS NOT NULL
   GROUP BY q.subject_id
   ORDER BY q.subject_id
$$;

-- The device id is not used: the token decides who gets the catalogue.
CREATE FUNCTION public.fetch_full_catalog(p_device_id text)
  RETURNS TABLE (id text, subject_id text, correct_index int, translations json, licenses jsonb,
                 image_ref text, explanation text, difficulty int, is_free boolean)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
  SELECT q.id, q.subject_id, q.correct_index, q.translations, q.licenses, q.image_ref,
         q.explanation, q.difficulty, q.is_free
    FROM public.questions q
   WHERE private.require_uid() IS NOT NULL
   ORDER BY q.id
$$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
  public.delete_own_account(),
  public.upsert_game_state(int, int, int, int, int, int, date, int, int, int, int, int),
  public.batch_record_answers(jsonb),
  public.study_seconds_today(timestamptz),
  public.recommend_for_user(int),
  public.ensure_guest_pilot_name(),
  public.list_question_comments(text, text),
  public.report_comment(uuid, text),
  public.report_user(uuid, text),
  public.leaderboard_wrong_today(),
  public.leaderboard_xp_alltime(),
  public.subject_stats_average(),
  public.subject_stats_of(text),
  public.search_players(text),
  public.community_subject_activity(),
  public.fetch_full_catalog(text)
  TO authenticated;

RESET ROLE;
