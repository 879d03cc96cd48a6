-- Triggers, row-level access rules and grants. Every table in public has
-- row-level security on; the request roles get only the columns they write.
SET ROLE brevanto_owner;

CREATE SCHEMA private;
REVOKE ALL ON SCHEMA private FROM PUBLIC;

CREATE TABLE private.settings (
  key   text PRIMARY KEY,
  value text NOT NULL
);

CREATE FUNCTION private.setting_int(p_key text, p_default int) RETURNS int
  LANGUAGE sql STABLE
  AS $$ SELECT coalesce((SELECT value::int FROM private.settings WHERE key = p_key), p_default) $$;

CREATE FUNCTION private.require_uid() RETURNS uuid
  LANGUAGE plpgsql STABLE
  AS $$
DECLARE
  uid uuid := auth.uid();
BEGIN
  IF uid IS NULL THEN
    RAISE EXCEPTION 'not_authenticated' USING ERRCODE = '42501',
      HINT = 'Sign in to use this function';
  END IF;
  RETURN uid;
END
$$;

CREATE FUNCTION private.try_uuid(p text) RETURNS uuid
  LANGUAGE sql IMMUTABLE
  AS $$ SELECT CASE WHEN p ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                    THEN p::uuid END $$;

-- Every account gets its profile row, guests included.
CREATE FUNCTION private.create_profile() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
BEGIN
  INSERT INTO public.profiles (id) VALUES (NEW.id) ON CONFLICT (id) DO NOTHING;
  RETURN NEW;
END
$$;
CREATE TRIGGER users_create_profile AFTER INSERT ON auth.users
  FOR EACH ROW EXECUTE FUNCTION private.create_profile();

CREATE FUNCTION private.check_username() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
BEGIN
  -- A blank name means none; stored as NULL so blanks never collide in the
  -- unique index.
  IF btrim(NEW.username) = '' THEN
    NEW.username := NULL;
  END IF;
  -- The app's own rule, held here too: what one client writes, every other
  -- client shows.
  IF NEW.username IS NOT NULL AND NEW.username !~ '^[A-Za-z0-9_]{3,20}$' THEN
    RAISE EXCEPTION 'username_invalid' USING ERRCODE = '22023',
      DETAIL = 'Letters, numbers and _ only (3-20 characters)';
  END IF;
  IF NEW.username IS NOT NULL AND EXISTS (
       SELECT 1 FROM public.blocked_names b
        WHERE position(b.fragment IN lower(NEW.username)) > 0) THEN
    RAISE EXCEPTION 'name_blocked' USING DETAIL = 'This name is not allowed';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER profiles_check_username BEFORE INSERT OR UPDATE OF username ON public.profiles
  FOR EACH ROW EXECUTE FUNCTION private.check_username();

CREATE FUNCTION private.touch_updated_at() RETURNS trigger
  LANGUAGE plpgsql
  AS $$
BEGIN
  NEW.updated_at := now();
  RETURN NEW;
END
$$;
CREATE TRIGGER user_settings_touch BEFORE INSERT OR UPDATE ON public.user_settings
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE FUNCTION private.check_comment() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$
DECLARE
  recent int;
BEGIN
  NEW.deleted := false;
  NEW.created_at := now();
  IF EXISTS (SELECT 1 FROM public.blocked_comment_patterns p WHERE NEW.body ~* p.pattern) THEN
    RAISE EXCEPTION 'comment_blocked' USING DETAIL = 'The comment contains a blocked word or a link';
  END IF;
  SELECT count(*) INTO recent FROM public.question_comments c
   WHERE c.user_id = NEW.user_id AND c.created_at > now() - interval '1 hour';
  IF recent >= private.setting_int('comments_per_hour', 20) THEN
    RAISE EXCEPTION 'comment_rate_limited' USING DETAIL = 'Too many comments in the last hour';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER question_comments_check BEFORE INSERT ON public.question_comments
  FOR EACH ROW EXECUTE FUNCTION private.check_comment();

GRANT USAGE ON SCHEMA public TO anon, authenticated;
GRANT USAGE ON SCHEMA private TO anon, authenticated;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA private FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.require_uid(), private.try_uuid(text) TO anon, authenticated;

ALTER TABLE public.app_config ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.questions ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.profiles ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.blocked_names ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_game_state ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_subject_stats ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_unlocked_badges ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_settings ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.answer_events ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.answer_daily ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.answer_daily_pending ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.question_comments ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.blocked_comment_patterns ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_blocks ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.comment_reports ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_reports ENABLE ROW LEVEL SECURITY;

CREATE POLICY app_config_read ON public.app_config FOR SELECT TO anon, authenticated USING (true);
GRANT SELECT ON public.app_config TO anon, authenticated;

CREATE POLICY profiles_own_read ON public.profiles FOR SELECT TO authenticated
  USING (id = auth.uid());
CREATE POLICY profiles_own_update ON public.profiles FOR UPDATE TO authenticated
  USING (id = auth.uid()) WITH CHECK (id = auth.uid());
GRANT SELECT, UPDATE (username, leaderboard_opt_in, email_opt_in) ON public.profiles TO authenticated;

CREATE POLICY game_state_own_read ON public.user_game_state FOR SELECT TO authenticated
  USING (user_id = auth.uid());
GRANT SELECT ON public.user_game_state TO authenticated;

CREATE POLICY subject_stats_own_read ON public.user_subject_stats FOR SELECT TO authenticated
  USING (user_id = auth.uid());
CREATE POLICY subject_stats_own_insert ON public.user_subject_stats FOR INSERT TO authenticated
  WITH CHECK (user_id = auth.uid());
CREATE POLICY subject_stats_own_update ON public.user_subject_stats FOR UPDATE TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
GRANT SELECT, INSERT (user_id, subject_id, answered, correct), UPDATE (answered, correct)
  ON public.user_subject_stats TO authenticated;

CREATE POLICY badges_own_read ON public.user_unlocked_badges FOR SELECT TO authenticated
  USING (user_id = auth.uid());
CREATE POLICY badges_own_insert ON public.user_unlocked_badges FOR INSERT TO authenticated
  WITH CHECK (user_id = auth.uid());
GRANT SELECT, INSERT (user_id, badge_id) ON public.user_unlocked_badges TO authenticated;

CREATE POLICY settings_own_read ON public.user_settings FOR SELECT TO authenticated
  USING (user_id = auth.uid());
CREATE POLICY settings_own_insert ON public.user_settings FOR INSERT TO authenticated
  WITH CHECK (user_id = auth.uid());
CREATE POLICY settings_own_update ON public.user_settings FOR UPDATE TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
GRANT SELECT,
  INSERT (user_id, theme, display_language, selected_license, exam_mode, lang_switch_enabled,
          cockpit_clock_enabled, cockpit_clock_mode, study_time_minute),
  UPDATE (theme, display_language, selected_license, exam_mode, lang_switch_enabled,
          cockpit_clock_enabled, cockpit_clock_mode, study_time_minute)
  ON public.user_settings TO authenticated;

-- Written and read only through the procedures.
CREATE POLICY answer_events_own_read ON public.answer_events FOR SELECT TO authenticated
  USING (user_id = auth.uid());

CREATE POLICY comments_own_read ON public.question_comments FOR SELECT TO authenticated
  USING (user_id = auth.uid());
CREATE POLICY comments_own_insert ON public.question_comments FOR INSERT TO authenticated
  WITH CHECK (user_id = auth.uid());
GRANT SELECT, INSERT (question_id, user_id, lang, body, parent_id)
  ON public.question_comments TO authenticated;

CREATE POLICY blocks_own_read ON public.user_blocks FOR SELECT TO authenticated
  USING (blocker_id = auth.uid());
CREATE POLICY blocks_own_insert ON public.user_blocks FOR INSERT TO authenticated
  WITH CHECK (blocker_id = auth.uid());
CREATE POLICY blocks_own_delete ON public.user_blocks FOR DELETE TO authenticated
  USING (blocker_id = auth.uid());
GRANT SELECT, INSERT (blocker_id, blocked_id), DELETE ON public.user_blocks TO authenticated;

RESET ROLE;
