-- Run by the cluster superuser once per fresh database. The roles are
-- cluster-wide; the gateway's login password is set afterwards from its
-- config, never here.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'brevanto_owner') THEN
    CREATE ROLE brevanto_owner NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'anon') THEN
    CREATE ROLE anon NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'authenticated') THEN
    CREATE ROLE authenticated NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'brevanto_gateway') THEN
    CREATE ROLE brevanto_gateway LOGIN NOINHERIT;
  END IF;
END
$$;

-- The gateway switches into the request's role per transaction; NOINHERIT
-- keeps it from using those roles' rights without switching.
GRANT anon, authenticated TO brevanto_gateway;

REVOKE ALL ON DATABASE brevanto FROM PUBLIC;
GRANT CONNECT ON DATABASE brevanto TO brevanto_gateway;
ALTER DATABASE brevanto OWNER TO brevanto_owner;
ALTER SCHEMA public OWNER TO brevanto_owner;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
