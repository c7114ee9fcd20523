-- The server's schema, sixth step: run by the server's owner after schema-5.sql on a new server, and on a server made
-- before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and locks stay.
--
-- Whole kinds of attack, not single holes: no login makes anything on the server, no program function runs under a
-- caller's session settings, no session holds up another for longer than a station waits, no login takes every
-- connection, and no login holds objects for writing past what its work covers.

SET search_path = public;

-- ---- No login makes anything

-- A temporary object outlived no session, but what it ran inside a program function ran as that function's owner:
-- a domain over a temporary function, checked while the server changed a project's table, did. No login makes
-- temporary objects, large objects, or anything in any schema.
DO $$
DECLARE
  s name;
  r name;
  f regprocedure;
BEGIN
  EXECUTE format('REVOKE CREATE, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
  -- The server's owner role alone makes project schemas.
  FOR r IN SELECT u.rolname FROM pg_roles u WHERE NOT u.rolsuper AND u.rolname <> 'qv_owner'
             AND (has_database_privilege(u.oid, current_database(), 'CREATE')
                  OR has_database_privilege(u.oid, current_database(), 'TEMPORARY')) LOOP
    EXECUTE format('REVOKE CREATE, TEMPORARY ON DATABASE %I FROM %I', current_database(), r);
  END LOOP;
  FOR s IN SELECT n.nspname FROM pg_namespace n
           WHERE n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema' LOOP
    EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC, qv_administrator, qv_operator, qv_validator, qv_verifier, '
                   'qv_senior_corrector, qv_setup', s);
  END LOOP;
  -- Large objects live beside every table, owned by whoever stored them.
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace
             AND (p.proname LIKE 'lo\_%' OR p.proname IN ('loread', 'lowrite')) LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
  PERFORM lo_unlink(m.oid) FROM pg_largeobject_metadata m JOIN pg_roles o ON o.oid = m.lomowner WHERE NOT o.rolsuper;
  -- A lock by key that any login could take and keep for ever; the server's functions take none a login could hold.
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace
             AND p.proname LIKE 'pg\_%advisory\_%' LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
END $$;
GRANT EXECUTE ON FUNCTION pg_try_advisory_xact_lock(integer, integer) TO qv_owner;

-- ---- Connections: each login its own number

-- One login opened every connection the server had, the administrator's included. Each login now has a limit, and
-- the limits of all the program's logins together stay within what the server takes, so that every login, the
-- administrator too, keeps its own.
CREATE FUNCTION public.qv_connection_room() RETURNS integer LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT current_setting('max_connections')::integer - current_setting('superuser_reserved_connections')::integer
$$;

CREATE FUNCTION public.qv_set_user_connections(p_name text, p_limit integer) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  others bigint;
BEGIN
  PERFORM public.qv_require(ARRAY['qv_administrator']);
  IF p_limit IS NULL OR p_limit < 1 OR p_limit > 1000 THEN
    RAISE EXCEPTION 'a user has from 1 to 1000 connections' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = p_name AND r.rolcanlogin AND NOT r.rolsuper
                 AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER')))
  THEN
    RAISE EXCEPTION 'user % is not one of the program''s users', p_name USING ERRCODE = '42704';
  END IF;
  SELECT coalesce(sum(r.rolconnlimit), 0) INTO others FROM pg_roles r
    WHERE r.rolcanlogin AND NOT r.rolsuper AND r.rolname <> p_name AND r.rolconnlimit > 0
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'));
  IF others + p_limit > public.qv_connection_room() THEN
    RAISE EXCEPTION 'the server takes % connections, % of them given to other users: % more do not fit',
      public.qv_connection_room(), others, p_limit
      USING ERRCODE = '53300', HINT = 'raise max_connections in the server''s postgresql.conf, or give fewer';
  END IF;
  EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', p_name, p_limit);
END $$;
ALTER FUNCTION public.qv_set_user_connections(text, integer) OWNER TO qv_user_admin;
REVOKE ALL ON FUNCTION public.qv_set_user_connections(text, integer), public.qv_connection_room() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_set_user_connections(text, integer) TO qv_administrator;
GRANT EXECUTE ON FUNCTION public.qv_connection_room() TO qv_user_admin, qv_administrator;

-- A user's limit comes with the user.
DROP FUNCTION public.qv_create_user(text, text, text);
CREATE FUNCTION public.qv_create_user(p_name text, p_role text, p_verifier text, p_connections integer DEFAULT 8)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
SET log_min_error_statement = panic AS $$
BEGIN
  PERFORM public.qv_require(ARRAY['qv_administrator']);
  IF p_name IS NULL OR p_name !~ '^[a-z_][a-z0-9_]{0,62}$' OR p_name LIKE 'qv\_%' OR p_name LIKE 'pg\_%' THEN
    RAISE EXCEPTION 'a user name holds lower-case letters, digits and _' USING ERRCODE = '22023';
  END IF;
  IF p_role IS NULL OR NOT (p_role = ANY (public.qv_working_roles())) THEN
    RAISE EXCEPTION 'a user gets one of the program''s roles' USING ERRCODE = '22023';
  END IF;
  IF p_verifier IS NULL OR p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION 'the password must come as a SCRAM-SHA-256 verifier' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_name) THEN
    RAISE EXCEPTION 'user % exists', p_name USING ERRCODE = '42710';
  END IF;
  EXECUTE format('CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS '
                 'CONNECTION LIMIT 0 IN ROLE %I', p_name, p_role);
  EXECUTE format('ALTER ROLE %I PASSWORD %L', p_name, p_verifier);
  PERFORM public.qv_fix_session(p_name);
  PERFORM public.qv_set_user_connections(p_name, p_connections);
END $$;
ALTER FUNCTION public.qv_create_user(text, text, text, integer) OWNER TO qv_user_admin;
REVOKE ALL ON FUNCTION public.qv_create_user(text, text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_create_user(text, text, text, integer) TO qv_administrator;

-- The program's logins there are now get the default limit, as many as there is room for.
DO $$
DECLARE
  r name;
  room integer := public.qv_connection_room();
  given bigint;
BEGIN
  SELECT coalesce(sum(u.rolconnlimit), 0) INTO given FROM pg_roles u
    WHERE u.rolcanlogin AND NOT u.rolsuper AND u.rolconnlimit > 0
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(u.oid, g, 'MEMBER'));
  FOR r IN SELECT u.rolname FROM pg_roles u WHERE u.rolcanlogin AND NOT u.rolsuper AND u.rolconnlimit < 0
             AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(u.oid, g, 'MEMBER'))
           ORDER BY pg_has_role(u.oid, 'qv_administrator', 'MEMBER') DESC, u.rolname LOOP
    EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', r, greatest(1, least(8, room - given)));
    given := given + greatest(1, least(8, room - given));
  END LOOP;
END $$;

-- ---- No session holds up another

-- A session of a program's login that holds a lock another session has waited on for longer than the server's bound
-- ("block_seconds", below the stations' answer time) ends: switching its own timeouts off, keeping a transaction open
-- or locking a table buys it nothing. Run by a waiting station before it gives up, and by every sweep. Answers how
-- many sessions ended.
CREATE ROLE qv_signaller NOLOGIN;
GRANT pg_signal_backend, pg_read_all_stats TO qv_signaller;
GRANT USAGE ON SCHEMA public TO qv_signaller;
GRANT SELECT ON public.qv_settings TO qv_signaller;
GRANT EXECUTE ON FUNCTION public.qv_working_roles(), public.qv_caller_in(text[]), public.qv_require(text[])
  TO qv_signaller;
INSERT INTO public.qv_settings (name, value) VALUES ('block_seconds', 20) ON CONFLICT (name) DO NOTHING;

CREATE FUNCTION public.qv_end_blockers() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  bound interval := make_interval(secs => coalesce(
      (SELECT s.value FROM public.qv_settings s WHERE s.name = 'block_seconds'), 20));
  ended integer := 0;
  blocker integer;
BEGIN
  PERFORM public.qv_require(public.qv_working_roles());
  -- Every sweep asks: the list of the server's sessions answers at once, where the lock table is read under all of
  -- its locks; it is read only when a statement has waited for a lock that long.
  IF NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.datname = current_database() AND a.wait_event_type = 'Lock'
                 AND a.query_start < clock_timestamp() - bound) THEN
    RETURN 0;
  END IF;
  FOR blocker IN
    SELECT DISTINCT b.pid FROM pg_locks w CROSS JOIN LATERAL unnest(pg_blocking_pids(w.pid)) AS b(pid)
      JOIN pg_stat_activity a ON a.pid = b.pid JOIN pg_roles r ON r.oid = a.usesysid
    WHERE NOT w.granted AND w.waitstart < clock_timestamp() - bound AND b.pid <> pg_backend_pid()
      AND a.datname = current_database() AND NOT r.rolsuper
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'))
  LOOP
    IF pg_terminate_backend(blocker) THEN
      ended := ended + 1;
    END IF;
  END LOOP;
  RETURN ended;
END $$;
ALTER FUNCTION public.qv_end_blockers() OWNER TO qv_signaller;
REVOKE ALL ON FUNCTION public.qv_end_blockers() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_end_blockers()
  TO qv_owner, qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;

-- Tickets past their expiry go. Their tasks go back first, each only when no other session holds its row: the delete
-- of a ticket reached into its tasks and waited for a login that held one of them open, and with it every receive.
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  swept bigint;
BEGIN
  PERFORM qv_end_blockers();
  UPDATE qv_tasks t SET ticket_id = NULL, taken_at = NULL
    WHERE t.id IN (SELECT w.id FROM qv_tasks w JOIN qv_tickets k ON k.id = w.ticket_id
                   WHERE k.expires < now() FOR UPDATE OF w SKIP LOCKED);
  DELETE FROM qv_tickets WHERE id IN (SELECT k.id FROM qv_tickets k WHERE k.expires < now()
                                        AND NOT EXISTS (SELECT 1 FROM qv_tasks w WHERE w.ticket_id = k.id)
                                      FOR UPDATE OF k SKIP LOCKED);
  GET DIAGNOSTICS swept = ROW_COUNT;
  RETURN swept > 0;
END $$;

-- ---- Locks: within the caller's projects, and a bounded number

-- Any login held every batch, document and definition of every project, as many as it liked, and one whose
-- transaction stayed open after taking a lock held up every other station asking for the same object. A lock is now
-- taken only in a project the caller works in, at most "max_locks" objects a ticket (default 200), and another
-- session taking the same object at this moment makes the answer "held", never a wait.
INSERT INTO public.qv_settings (name, value) VALUES ('max_locks', 200) ON CONFLICT (name) DO NOTHING;

CREATE OR REPLACE FUNCTION public.qv_lock_object(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint,
                                                 p_station text)
RETURNS text LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  holder text;
  held bigint;
BEGIN
  PERFORM qv_sweep_tickets();
  PERFORM qv_renew_ticket(p_ticket);
  -- Held already: the ticket keeps it.
  IF EXISTS (SELECT 1 FROM qv_locks l WHERE l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind
             AND l.object_id = p_object) THEN
    RETURN '';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  IF p_kind IS NULL OR p_kind NOT IN ('B', 'D', 'T') THEN
    RAISE EXCEPTION 'no such kind of lock' USING ERRCODE = '22023';
  END IF;
  SELECT count(*) INTO held FROM qv_locks l WHERE l.ticket_id = p_ticket;
  IF held >= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200)
     AND NOT EXISTS (SELECT 1 FROM qv_locks l WHERE l.ticket_id = p_ticket AND l.project_id = p_project
                     AND l.kind = p_kind AND l.object_id = p_object) THEN
    RAISE EXCEPTION 'ticket % holds as many objects as a ticket may', p_ticket USING ERRCODE = '54000';
  END IF;
  IF NOT pg_try_advisory_xact_lock(7302, hashtext(format('%s:%s:%s', p_project, p_kind, p_object))) THEN
    RETURN 'another station';
  END IF;
  INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station)
    VALUES (p_project, p_kind, p_object, p_ticket, coalesce(p_station, ''))
    ON CONFLICT (project_id, kind, object_id) DO NOTHING;
  SELECT CASE WHEN l.ticket_id = p_ticket THEN '' ELSE k.user_name || '@' || l.station END INTO holder
    FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND l.kind = p_kind AND l.object_id = p_object;
  RETURN coalesce(holder, '');
END $$;

-- ---- Program functions run under their own settings

-- Every function of the program runs with its own path and its own bounds on waiting for a lock and on running: a
-- caller who switched its session's timeouts off does not reach inside. A later step that makes a function again
-- sets them again.
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace AND p.prokind = 'f'
             AND p.proowner IN ('qv_owner'::regrole, 'qv_project_owner'::regrole, 'qv_user_admin'::regrole,
                                'qv_signaller'::regrole) LOOP
    EXECUTE format('ALTER FUNCTION %s SET lock_timeout = %L', f, '30s');
    EXECUTE format('ALTER FUNCTION %s SET statement_timeout = %L', f, '60s');
    IF NOT EXISTS (SELECT 1 FROM pg_proc p, unnest(p.proconfig) c WHERE p.oid = f AND c LIKE 'search\_path=%') THEN
      EXECUTE format('ALTER FUNCTION %s SET search_path = pg_catalog, public, pg_temp', f);
    END IF;
  END LOOP;
END $$;
