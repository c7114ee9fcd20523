-- The server's schema, eighteenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.
--
-- No login ends or starves another: a session ends only as the root of what holds up the program's waits, and with all
-- of its login's sessions; nobody is made to wait on another's work in progress; nothing shared (the notification
-- queue, a transaction left open, a statement that outlives its cancel) stops the others' writes; every document is
-- held with its batch; the program's tables change only through its functions; every text a login stores is bounded
-- and of one class of characters; and a login's bounds hold however many calls it makes at once.

SET search_path = public;

INSERT INTO public.qv_settings (name, value) VALUES ('idle_seconds', 300), ('notify_queue_permille', 500)
  ON CONFLICT (name) DO NOTHING;

-- ---- Sessions ended: the root of a chain of waits only, and every session of its login

-- A session that holds up the program's waits is ended only where the chain of waits begins: a station's session that
-- waits itself (its receive waits for another's lock, and its other connection waits for the receive) holds up its
-- own connection only because another holds it up. A login kept out so has every session of its own ended, not only
-- its new connections refused: one that had opened several first went on holding up the others with the next.
CREATE OR REPLACE FUNCTION public.qv_end_blockers() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  bound interval := make_interval(secs => coalesce(
      (SELECT s.value FROM public.qv_settings s WHERE s.name = 'block_seconds'), 20));
  ended integer := 0;
  blocker record;
  other integer;
BEGIN
  PERFORM public.qv_require(public.qv_working_roles());
  -- Every sweep asks: the list of the server's sessions answers at once, where the lock table is read under all of
  -- its locks; it is read only when a statement has waited for a lock that long.
  IF NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.datname = current_database() AND a.wait_event_type = 'Lock'
                 AND a.query_start < clock_timestamp() - bound) THEN
    RETURN 0;
  END IF;
  FOR blocker IN
    WITH RECURSIVE waits AS (
        -- The program's waits that have lasted longer than the bound: for a row, or for a table in a mode the
        -- program's statements take (reading, writing); a wait the caller queued itself holds up only itself.
        SELECT DISTINCT w.pid FROM pg_locks w
        WHERE NOT w.granted AND w.waitstart < clock_timestamp() - bound AND w.pid <> pg_backend_pid()
          AND (w.locktype IN ('transactionid', 'tuple')
               OR (w.locktype = 'relation' AND w.mode IN ('AccessShareLock', 'RowShareLock', 'RowExclusiveLock')))),
      chain (pid) AS (
        SELECT b.pid FROM waits x CROSS JOIN LATERAL unnest(pg_blocking_pids(x.pid)) AS b(pid)
        UNION
        SELECT b.pid FROM chain c CROSS JOIN LATERAL unnest(pg_blocking_pids(c.pid)) AS b(pid))
    SELECT DISTINCT c.pid, r.rolname FROM chain c
      JOIN pg_stat_activity a ON a.pid = c.pid JOIN pg_roles r ON r.oid = a.usesysid
    WHERE c.pid <> pg_backend_pid() AND cardinality(pg_blocking_pids(c.pid)) = 0
      AND a.datname = current_database() AND NOT r.rolsuper
      AND NOT pg_has_role(r.oid, 'qv_administrator', 'MEMBER')
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'))
  LOOP
    IF pg_terminate_backend(blocker.pid) THEN
      ended := ended + 1;
      PERFORM public.qv_keep_out(blocker.rolname);
      FOR other IN SELECT a.pid FROM pg_stat_activity a
                   WHERE a.usename = blocker.rolname AND a.pid NOT IN (blocker.pid, pg_backend_pid()) LOOP
        PERFORM pg_terminate_backend(other);
      END LOOP;
    END IF;
  END LOOP;
  RETURN ended;
END $$;

-- A statement of a program's login that runs longer than the server's "statement_seconds" is cancelled; one still
-- running a little later (its own block caught the cancel and went on) ends with its session. An administrator's
-- statement runs on.
CREATE OR REPLACE FUNCTION public.qv_end_long_statements() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  seconds integer := coalesce((SELECT s.value FROM public.qv_settings s WHERE s.name = 'statement_seconds'), 90);
  bound interval := make_interval(secs => seconds);
  grace interval := make_interval(secs => least(seconds, 10));
  ended integer := 0;
  running record;
  signalled boolean;
BEGIN
  FOR running IN
    SELECT a.pid, a.query_start < clock_timestamp() - bound - grace AS past_cancel
    FROM pg_stat_activity a JOIN pg_roles r ON r.oid = a.usesysid
    WHERE a.state = 'active' AND a.pid <> pg_backend_pid()
      AND a.query_start < clock_timestamp() - bound AND NOT r.rolsuper
      AND NOT pg_has_role(r.oid, 'qv_administrator', 'MEMBER')
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'))
  LOOP
    IF running.past_cancel THEN
      signalled := pg_terminate_backend(running.pid);
    ELSE
      signalled := pg_cancel_backend(running.pid);
    END IF;
    IF signalled THEN
      ended := ended + 1;
    END IF;
  END LOOP;
  RETURN ended;
END $$;

-- A session of a program's login left idle inside a transaction past the server's "idle_seconds" ends, whatever
-- timeout it set for itself: a transaction left open holds what it took (rows, the notification queue's tail) from
-- everyone else. An administrator's stays.
CREATE FUNCTION public.qv_end_idle_transactions() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  bound interval := make_interval(secs => coalesce(
      (SELECT s.value FROM public.qv_settings s WHERE s.name = 'idle_seconds'), 300));
  ended integer := 0;
  idle integer;
BEGIN
  FOR idle IN
    SELECT a.pid FROM pg_stat_activity a JOIN pg_roles r ON r.oid = a.usesysid
    WHERE a.state LIKE 'idle in transaction%' AND a.state_change < clock_timestamp() - bound
      AND a.pid <> pg_backend_pid() AND NOT r.rolsuper AND NOT pg_has_role(r.oid, 'qv_administrator', 'MEMBER')
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'))
  LOOP
    IF pg_terminate_backend(idle) THEN
      ended := ended + 1;
    END IF;
  END LOOP;
  RETURN ended;
END $$;

-- Each session's sweeps, at most once a second: sessions holding up the others end, statements past the bound are
-- cancelled or ended, transactions left open past theirs end, logins whose time out is up are let in again.
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  swept bigint;
  checked text := current_setting('qv.blockers_checked_at', true);
  now_s double precision := extract(epoch FROM clock_timestamp());
  due boolean := true;
BEGIN
  IF checked ~ '^[0-9]{1,12}(\.[0-9]*)?$' THEN
    due := checked::double precision NOT BETWEEN now_s - 1 AND now_s;
  END IF;
  IF due THEN
    PERFORM qv_end_blockers();
    PERFORM qv_end_long_statements();
    PERFORM qv_end_idle_transactions();
    IF EXISTS (SELECT 1 FROM qv_kept_out o WHERE o.until < now()) THEN
      PERFORM qv_let_in(NULL);
    END IF;
    PERFORM set_config('qv.blockers_checked_at', now_s::text, false);
  END IF;
  UPDATE qv_tasks t SET ticket_id = NULL, taken_at = NULL
    WHERE t.id IN (SELECT w.id FROM qv_tasks w JOIN qv_tickets k ON k.id = w.ticket_id
                   WHERE k.expires < now() FOR UPDATE OF w SKIP LOCKED);
  DELETE FROM qv_tickets WHERE id IN (SELECT k.id FROM qv_tickets k WHERE k.expires < now()
                                        AND NOT EXISTS (SELECT 1 FROM qv_tasks w WHERE w.ticket_id = k.id)
                                      FOR UPDATE OF k SKIP LOCKED);
  GET DIAGNOSTICS swept = ROW_COUNT;
  RETURN swept > 0;
END $$;

-- ---- Nobody waits on another's work in progress

-- A name another session is making a project or a user of at this moment is refused at once: the caller waited for
-- the other's upload to end (and the sweep then ended the uploader for holding the caller up). The name is held, by
-- key, until the end of the transaction that makes it.
CREATE FUNCTION public.qv_claim_name(p_kind integer, p_name text) RETURNS boolean LANGUAGE sql VOLATILE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_try_advisory_xact_lock(hashtext(p_kind || ':' || p_name), hashtext(reverse(p_name) || ':' || p_kind))
$$;

CREATE OR REPLACE FUNCTION public.qv_create_project(p_name text) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  IF p_name IS NULL OR length(p_name) > 200 OR p_name IS DISTINCT FROM btrim(public.qv_clean_text(p_name, false))
     OR p_name = '' THEN
    RAISE EXCEPTION 'a project''s name is one line of at most 200 letters, digits, punctuation, symbols and spaces, '
                    'without spaces around it' USING ERRCODE = '22023';
  END IF;
  IF NOT public.qv_claim_name(7401, p_name) THEN
    RAISE EXCEPTION 'a project named % is being made by another station', p_name USING ERRCODE = '55P03';
  END IF;
  IF EXISTS (SELECT 1 FROM public.qv_projects p WHERE p.name = p_name) THEN
    RAISE EXCEPTION 'a project named % exists', p_name USING ERRCODE = '23505';
  END IF;
  INSERT INTO public.qv_projects (name) VALUES (p_name) RETURNING qv_projects.id INTO id;
  EXECUTE format('CREATE SCHEMA %I AUTHORIZATION qv_project_owner', 'qv_project_' || id);
  INSERT INTO public.qv_project_tables (project_id, step, position) VALUES (id, 0, 1);
  INSERT INTO public.qv_project_uploads (project_id, made_in) VALUES (id, pg_current_xact_id());
  PERFORM public.qv_run_project_statements(id);
  PERFORM public.qv_grant_project_rights(id);
  RETURN id;
END $$;

CREATE OR REPLACE FUNCTION public.qv_create_user(p_name text, p_role text, p_verifier text, p_connections integer DEFAULT 8)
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
  IF NOT public.qv_claim_name(7402, p_name) THEN
    RAISE EXCEPTION 'a user named % is being made by another administrator', p_name USING ERRCODE = '55P03';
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

-- ---- The program's tables change only through its functions

-- A set-up user's rights on the queues' table went round qv_set_project_workflow's checks (a queue of an unknown stage,
-- the exceptions' queue deleted, every position the same), and an administrator's on the settings round any bound. No
-- login writes a table of the program's schema: the workflow changes through qv_set_project_workflow, a project is
-- made by qv_create_project, and the server's settings change through qv_set_setting.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT c.oid::regclass AS rel, c.relkind FROM pg_class c
           WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') LOOP
    IF r.relkind = 'S' THEN
      EXECUTE format('REVOKE USAGE, UPDATE ON SEQUENCE %s FROM PUBLIC, qv_administrator, qv_operator, qv_validator, '
                     'qv_verifier, qv_senior_corrector, qv_setup, qv_worker', r.rel);
    ELSE
      EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON %s FROM PUBLIC, qv_administrator, '
                     'qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_worker', r.rel);
    END IF;
  END LOOP;
END $$;

-- The server's settings, each within its bounds, by an administrator: a limit of a client type's tickets goes with NULL.
CREATE FUNCTION public.qv_set_setting(p_name text, p_value integer) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  lowest integer;
  highest integer;
BEGIN
  PERFORM qv_require(ARRAY['qv_administrator']);
  SELECT b.lowest, b.highest INTO lowest, highest FROM (VALUES
      ('ticket_seconds', 30, 86400), ('max_user_tickets', 1, 1000), ('max_user_tasks', 1, 10000),
      ('max_locks', 1, 100000), ('statement_seconds', 5, 86400), ('block_seconds', 1, 3600),
      ('keep_out_seconds', 0, 86400), ('idle_seconds', 5, 86400), ('notify_queue_permille', 0, 900)) AS b(name, lowest, highest)
    WHERE b.name = p_name;
  IF lowest IS NULL AND p_name ~ '^max_tickets_-?[0-9]{1,2}$' THEN
    IF p_value IS NULL THEN
      DELETE FROM qv_settings WHERE name = p_name;
      RETURN;
    END IF;
    lowest := 0;
    highest := 10000;
  END IF;
  IF lowest IS NULL THEN
    RAISE EXCEPTION 'the server has no setting %', p_name USING ERRCODE = '22023';
  END IF;
  IF p_value IS NULL OR p_value NOT BETWEEN lowest AND highest THEN
    RAISE EXCEPTION 'the setting % takes a number from % to %', p_name, lowest, highest USING ERRCODE = '22023';
  END IF;
  INSERT INTO qv_settings (name, value) VALUES (p_name, p_value) ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value;
END $$;
ALTER FUNCTION public.qv_set_setting(text, integer) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_set_setting(text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_set_setting(text, integer) TO qv_administrator;

-- The project's row is held for the change, and one another station is changing is refused at once rather than
-- waited for.
CREATE OR REPLACE FUNCTION public.qv_set_project_workflow(p_project bigint, p_stages integer[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  known CONSTANT integer[] := ARRAY[200, 300, 400, 500, 600, 700, 800, 1000];
  stage_count integer := coalesce(cardinality(p_stages), 0);
  left_out integer;
  open_count bigint;
BEGIN
  PERFORM qv_require(ARRAY['qv_setup', 'qv_administrator']);
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  BEGIN
    PERFORM 1 FROM qv_projects WHERE id = p_project FOR UPDATE NOWAIT;
  EXCEPTION WHEN lock_not_available THEN
    RAISE EXCEPTION 'the workflow of project % is being changed by another station', p_project
      USING ERRCODE = '55P03';
  END;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'project % does not exist', p_project USING ERRCODE = '22023';
  END IF;
  IF stage_count = 0 OR stage_count > cardinality(known) OR array_position(p_stages, NULL) IS NOT NULL
     OR NOT p_stages <@ known OR (SELECT count(DISTINCT s) FROM unnest(p_stages) s) <> stage_count
     OR NOT 1000 = ANY (p_stages) THEN
    RAISE EXCEPTION 'not a workflow: %', p_stages USING ERRCODE = '22023',
      DETAIL = 'the stages of a workflow are known stages, each once, the exceptions among them';
  END IF;
  -- Open tasks keep their stage: a stage that holds one stays in the workflow.
  SELECT q.stage, count(t.id) INTO left_out, open_count
    FROM qv_queues q JOIN qv_tasks t ON t.project_id = q.project_id AND t.stage = q.stage AND t.finished_at IS NULL
    WHERE q.project_id = p_project AND NOT q.stage = ANY (p_stages)
    GROUP BY q.stage ORDER BY q.stage LIMIT 1;
  IF left_out IS NOT NULL THEN
    RAISE EXCEPTION 'stage % of project % holds % open tasks', left_out, p_project, open_count
      USING ERRCODE = 'QVW01', DETAIL = left_out::text || ',' || open_count::text;
  END IF;
  INSERT INTO qv_queues (project_id, stage, position)
    SELECT p_project, s.stage, s.position FROM unnest(p_stages) WITH ORDINALITY AS s (stage, position)
    ON CONFLICT (project_id, stage) DO UPDATE SET position = EXCLUDED.position;
  UPDATE qv_tasks t SET stage = 1000
    WHERE t.project_id = p_project AND t.finished_at IS NOT NULL AND NOT t.stage = ANY (p_stages);
  DELETE FROM qv_queues q WHERE q.project_id = p_project AND NOT q.stage = ANY (p_stages);
  INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
    VALUES (p_project, 1000, 0, 0, 0, 0, 1);
END $$;

-- ---- The program's notifications fail no write

-- A login that listens inside a transaction it keeps open holds the server's notification queue where it stands, and
-- another can fill it: the note of a waiting task then failed every task write at its commit. The note carries
-- nothing, and the workers ask the queues at their poll anyway: with the queue fuller than the server's
-- "notify_queue_permille" it is not sent.
CREATE OR REPLACE FUNCTION public.qv_tell_task_waiting() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NEW.ticket_id IS NULL AND NEW.finished_at IS NULL
     AND pg_notification_queue_usage() * 1000
         <= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'notify_queue_permille'), 500) THEN
    PERFORM pg_notify('qv_task_waiting', '');
  END IF;
  RETURN NULL;
END $$;

-- ---- A document is held with its batch

-- A document that lies in no open task is held by whoever holds its batch: an operator added a document to a batch of
-- its live task, and another locked that document and put it into a second task over the batch.
CREATE OR REPLACE FUNCTION public.qv_other_holder(p_project bigint, p_ticket bigint, p_batch bigint, p_document bigint)
RETURNS text LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  holder text;
  s text := 'qv_project_' || p_project;
BEGIN
  SELECT k.user_name || '@' || l.station INTO holder FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND k.expires >= now()
      AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> p_ticket END
      AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document))
    LIMIT 1;
  IF holder IS NOT NULL OR to_regclass(quote_ident(s) || '.qv_documents') IS NULL THEN
    RETURN holder;
  END IF;
  -- The schema's name is made from the project's key, never from its name.
  IF p_document IS NOT NULL THEN
    EXECUTE format('SELECT k.user_name || ''@'' || coalesce(m.machine, '''') FROM %I.qv_documents d '
                   'JOIN public.qv_tasks t ON t.project_id = $3 AND t.finished_at IS NULL '
                   ' AND (t.id = d.task_id OR (d.batch_id = ANY (t.batch_ids) AND NOT EXISTS ('
                   '   SELECT 1 FROM public.qv_tasks o WHERE o.id = d.task_id AND o.finished_at IS NULL))) '
                   'JOIN public.qv_tickets k ON k.id = t.ticket_id AND k.expires >= now() '
                   'LEFT JOIN public.qv_ticket_machines m ON m.ticket_id = k.id WHERE d.id = $1 '
                   'AND CASE WHEN $2::bigint IS NULL THEN k.user_name <> session_user ELSE k.id <> $2 END LIMIT 1', s)
      INTO holder USING p_document, p_ticket, p_project;
    RETURN holder;
  END IF;
  IF p_batch IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT k.user_name || '@' || coalesce(m.machine, '') INTO holder
    FROM qv_tickets k JOIN qv_tasks t ON t.ticket_id = k.id LEFT JOIN qv_ticket_machines m ON m.ticket_id = k.id
    WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.expires >= now() AND p_batch = ANY (t.batch_ids)
      AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user ELSE k.id <> p_ticket END
    LIMIT 1;
  IF holder IS NOT NULL OR NOT EXISTS (
       SELECT 1 FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
       WHERE l.project_id = p_project AND l.kind = 'D' AND k.expires >= now()
         AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> p_ticket END) THEN
    RETURN holder;
  END IF;
  EXECUTE format('SELECT k.user_name || ''@'' || l.station FROM public.qv_locks l '
                 'JOIN public.qv_tickets k ON k.id = l.ticket_id JOIN %I.qv_documents d ON d.id = l.object_id '
                 'WHERE l.project_id = $1 AND l.kind = ''D'' AND d.batch_id = $2 AND k.expires >= now() '
                 'AND CASE WHEN $3::bigint IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> $3 END '
                 'LIMIT 1', s)
    INTO holder USING p_project, p_batch, p_ticket;
  RETURN holder;
END $$;

-- ---- Texts: a bound and a class of characters

-- What a login stores that other stations are shown keeps only characters of one class: letters, digits and other
-- numbers, punctuation and symbols (Unicode's general categories L, N, P, S), spaces (every space separator becomes a
-- plain space), and combining marks on a character before them, four at most; where the text has lines, line breaks and
-- tabs. Nothing that shows as nothing: Unicode's default-ignorable characters (zero-width, joiners, direction and
-- variation selectors, tags, fillers) and the blank patterns of the Braille block are none of the class, nor are
-- controls, formats, separators of lines, private, surrogate or unassigned code points. The ranges are Unicode 14's.
CREATE OR REPLACE FUNCTION public.qv_clean_text(p_text text, p_lines boolean) RETURNS text LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  -- Letters, numbers, punctuation and symbols.
  shown constant text := '\u0021-\u007e\u00a1-\u00ac\u00ae-\u02ff\u0370-\u0377\u037a-\u037f\u0384-\u038a\u038c\u038e-\u03a1'
    '\u03a3-\u0482\u048a-\u052f\u0531-\u0556\u0559-\u058a\u058d-\u058f\u05be\u05c0\u05c3\u05c6'
    '\u05d0-\u05ea\u05ef-\u05f4\u0606-\u060f\u061b\u061d-\u064a\u0660-\u066f\u0671-\u06d5\u06de'
    '\u06e5-\u06e6\u06e9\u06ee-\u070d\u0710\u0712-\u072f\u074d-\u07a5\u07b1\u07c0-\u07ea\u07f4-\u07fa'
    '\u07fe-\u0815\u081a\u0824\u0828\u0830-\u083e\u0840-\u0858\u085e\u0860-\u086a\u0870-\u088e'
    '\u08a0-\u08c9\u0904-\u0939\u093d\u0950\u0958-\u0961\u0964-\u0980\u0985-\u098c\u098f-\u0990'
    '\u0993-\u09a8\u09aa-\u09b0\u09b2\u09b6-\u09b9\u09bd\u09ce\u09dc-\u09dd\u09df-\u09e1\u09e6-\u09fd'
    '\u0a05-\u0a0a\u0a0f-\u0a10\u0a13-\u0a28\u0a2a-\u0a30\u0a32-\u0a33\u0a35-\u0a36\u0a38-\u0a39'
    '\u0a59-\u0a5c\u0a5e\u0a66-\u0a6f\u0a72-\u0a74\u0a76\u0a85-\u0a8d\u0a8f-\u0a91\u0a93-\u0aa8'
    '\u0aaa-\u0ab0\u0ab2-\u0ab3\u0ab5-\u0ab9\u0abd\u0ad0\u0ae0-\u0ae1\u0ae6-\u0af1\u0af9\u0b05-\u0b0c'
    '\u0b0f-\u0b10\u0b13-\u0b28\u0b2a-\u0b30\u0b32-\u0b33\u0b35-\u0b39\u0b3d\u0b5c-\u0b5d\u0b5f-\u0b61'
    '\u0b66-\u0b77\u0b83\u0b85-\u0b8a\u0b8e-\u0b90\u0b92-\u0b95\u0b99-\u0b9a\u0b9c\u0b9e-\u0b9f'
    '\u0ba3-\u0ba4\u0ba8-\u0baa\u0bae-\u0bb9\u0bd0\u0be6-\u0bfa\u0c05-\u0c0c\u0c0e-\u0c10\u0c12-\u0c28'
    '\u0c2a-\u0c39\u0c3d\u0c58-\u0c5a\u0c5d\u0c60-\u0c61\u0c66-\u0c6f\u0c77-\u0c80\u0c84-\u0c8c'
    '\u0c8e-\u0c90\u0c92-\u0ca8\u0caa-\u0cb3\u0cb5-\u0cb9\u0cbd\u0cdd-\u0cde\u0ce0-\u0ce1\u0ce6-\u0cef'
    '\u0cf1-\u0cf2\u0d04-\u0d0c\u0d0e-\u0d10\u0d12-\u0d3a\u0d3d\u0d4e-\u0d4f\u0d54-\u0d56\u0d58-\u0d61'
    '\u0d66-\u0d7f\u0d85-\u0d96\u0d9a-\u0db1\u0db3-\u0dbb\u0dbd\u0dc0-\u0dc6\u0de6-\u0def\u0df4'
    '\u0e01-\u0e30\u0e32-\u0e33\u0e3f-\u0e46\u0e4f-\u0e5b\u0e81-\u0e82\u0e84\u0e86-\u0e8a\u0e8c-\u0ea3'
    '\u0ea5\u0ea7-\u0eb0\u0eb2-\u0eb3\u0ebd\u0ec0-\u0ec4\u0ec6\u0ed0-\u0ed9\u0edc-\u0edf\u0f00-\u0f17'
    '\u0f1a-\u0f34\u0f36\u0f38\u0f3a-\u0f3d\u0f40-\u0f47\u0f49-\u0f6c\u0f85\u0f88-\u0f8c\u0fbe-\u0fc5'
    '\u0fc7-\u0fcc\u0fce-\u0fda\u1000-\u102a\u103f-\u1055\u105a-\u105d\u1061\u1065-\u1066\u106e-\u1070'
    '\u1075-\u1081\u108e\u1090-\u1099\u109e-\u10c5\u10c7\u10cd\u10d0-\u115e\u1161-\u1248\u124a-\u124d'
    '\u1250-\u1256\u1258\u125a-\u125d\u1260-\u1288\u128a-\u128d\u1290-\u12b0\u12b2-\u12b5\u12b8-\u12be'
    '\u12c0\u12c2-\u12c5\u12c8-\u12d6\u12d8-\u1310\u1312-\u1315\u1318-\u135a\u1360-\u137c\u1380-\u1399'
    '\u13a0-\u13f5\u13f8-\u13fd\u1400-\u167f\u1681-\u169c\u16a0-\u16f8\u1700-\u1711\u171f-\u1731'
    '\u1735-\u1736\u1740-\u1751\u1760-\u176c\u176e-\u1770\u1780-\u17b3\u17d4-\u17dc\u17e0-\u17e9'
    '\u17f0-\u17f9\u1800-\u180a\u1810-\u1819\u1820-\u1878\u1880-\u1884\u1887-\u18a8\u18aa\u18b0-\u18f5'
    '\u1900-\u191e\u1940\u1944-\u196d\u1970-\u1974\u1980-\u19ab\u19b0-\u19c9\u19d0-\u19da\u19de-\u1a16'
    '\u1a1e-\u1a54\u1a80-\u1a89\u1a90-\u1a99\u1aa0-\u1aad\u1b05-\u1b33\u1b45-\u1b4c\u1b50-\u1b6a'
    '\u1b74-\u1b7e\u1b83-\u1ba0\u1bae-\u1be5\u1bfc-\u1c23\u1c3b-\u1c49\u1c4d-\u1c88\u1c90-\u1cba'
    '\u1cbd-\u1cc7\u1cd3\u1ce9-\u1cec\u1cee-\u1cf3\u1cf5-\u1cf6\u1cfa\u1d00-\u1dbf\u1e00-\u1f15'
    '\u1f18-\u1f1d\u1f20-\u1f45\u1f48-\u1f4d\u1f50-\u1f57\u1f59\u1f5b\u1f5d\u1f5f-\u1f7d\u1f80-\u1fb4'
    '\u1fb6-\u1fc4\u1fc6-\u1fd3\u1fd6-\u1fdb\u1fdd-\u1fef\u1ff2-\u1ff4\u1ff6-\u1ffe\u2010-\u2027'
    '\u2030-\u205e\u2070-\u2071\u2074-\u208e\u2090-\u209c\u20a0-\u20c0\u2100-\u218b\u2190-\u2426'
    '\u2440-\u244a\u2460-\u27ff\u2900-\u2b73\u2b76-\u2b95\u2b97-\u2cee\u2cf2-\u2cf3\u2cf9-\u2d25\u2d27'
    '\u2d2d\u2d30-\u2d67\u2d6f-\u2d70\u2d80-\u2d96\u2da0-\u2da6\u2da8-\u2dae\u2db0-\u2db6\u2db8-\u2dbe'
    '\u2dc0-\u2dc6\u2dc8-\u2dce\u2dd0-\u2dd6\u2dd8-\u2dde\u2e00-\u2e5d\u2e80-\u2e99\u2e9b-\u2ef3'
    '\u2f00-\u2fd5\u2ff0-\u2ffb\u3001-\u3029\u3030-\u303f\u3041-\u3096\u309b-\u30ff\u3105-\u312f'
    '\u3131-\u3163\u3165-\u318e\u3190-\u31e3\u31f0-\u321e\u3220-\ua48c\ua490-\ua4c6\ua4d0-\ua62b'
    '\ua640-\ua66e\ua673\ua67e-\ua69d\ua6a0-\ua6ef\ua6f2-\ua6f7\ua700-\ua7ca\ua7d0-\ua7d1\ua7d3'
    '\ua7d5-\ua7d9\ua7f2-\ua801\ua803-\ua805\ua807-\ua80a\ua80c-\ua822\ua828-\ua82b\ua830-\ua839'
    '\ua840-\ua877\ua882-\ua8b3\ua8ce-\ua8d9\ua8f2-\ua8fe\ua900-\ua925\ua92e-\ua946\ua95f-\ua97c'
    '\ua984-\ua9b2\ua9c1-\ua9cd\ua9cf-\ua9d9\ua9de-\ua9e4\ua9e6-\ua9fe\uaa00-\uaa28\uaa40-\uaa42'
    '\uaa44-\uaa4b\uaa50-\uaa59\uaa5c-\uaa7a\uaa7e-\uaaaf\uaab1\uaab5-\uaab6\uaab9-\uaabd\uaac0\uaac2'
    '\uaadb-\uaaea\uaaf0-\uaaf4\uab01-\uab06\uab09-\uab0e\uab11-\uab16\uab20-\uab26\uab28-\uab2e'
    '\uab30-\uab6b\uab70-\uabe2\uabeb\uabf0-\uabf9\uac00-\ud7a3\ud7b0-\ud7c6\ud7cb-\ud7fb\uf900-\ufa6d'
    '\ufa70-\ufad9\ufb00-\ufb06\ufb13-\ufb17\ufb1d\ufb1f-\ufb36\ufb38-\ufb3c\ufb3e\ufb40-\ufb41'
    '\ufb43-\ufb44\ufb46-\ufbc2\ufbd3-\ufd8f\ufd92-\ufdc7\ufdcf\ufdf0-\ufdff\ufe10-\ufe19\ufe30-\ufe52'
    '\ufe54-\ufe66\ufe68-\ufe6b\ufe70-\ufe74\ufe76-\ufefc\uff01-\uff9f\uffa1-\uffbe\uffc2-\uffc7'
    '\uffca-\uffcf\uffd2-\uffd7\uffda-\uffdc\uffe0-\uffe6\uffe8-\uffee\ufffc-\ufffd\U00010000-\U0001000b'
    '\U0001000d-\U00010026\U00010028-\U0001003a\U0001003c-\U0001003d\U0001003f-\U0001004d'
    '\U00010050-\U0001005d\U00010080-\U000100fa\U00010100-\U00010102\U00010107-\U00010133'
    '\U00010137-\U0001018e\U00010190-\U0001019c\U000101a0\U000101d0-\U000101fc\U00010280-\U0001029c'
    '\U000102a0-\U000102d0\U000102e1-\U000102fb\U00010300-\U00010323\U0001032d-\U0001034a'
    '\U00010350-\U00010375\U00010380-\U0001039d\U0001039f-\U000103c3\U000103c8-\U000103d5'
    '\U00010400-\U0001049d\U000104a0-\U000104a9\U000104b0-\U000104d3\U000104d8-\U000104fb'
    '\U00010500-\U00010527\U00010530-\U00010563\U0001056f-\U0001057a\U0001057c-\U0001058a'
    '\U0001058c-\U00010592\U00010594-\U00010595\U00010597-\U000105a1\U000105a3-\U000105b1'
    '\U000105b3-\U000105b9\U000105bb-\U000105bc\U00010600-\U00010736\U00010740-\U00010755'
    '\U00010760-\U00010767\U00010780-\U00010785\U00010787-\U000107b0\U000107b2-\U000107ba'
    '\U00010800-\U00010805\U00010808\U0001080a-\U00010835\U00010837-\U00010838\U0001083c'
    '\U0001083f-\U00010855\U00010857-\U0001089e\U000108a7-\U000108af\U000108e0-\U000108f2'
    '\U000108f4-\U000108f5\U000108fb-\U0001091b\U0001091f-\U00010939\U0001093f\U00010980-\U000109b7'
    '\U000109bc-\U000109cf\U000109d2-\U00010a00\U00010a10-\U00010a13\U00010a15-\U00010a17'
    '\U00010a19-\U00010a35\U00010a40-\U00010a48\U00010a50-\U00010a58\U00010a60-\U00010a9f'
    '\U00010ac0-\U00010ae4\U00010aeb-\U00010af6\U00010b00-\U00010b35\U00010b39-\U00010b55'
    '\U00010b58-\U00010b72\U00010b78-\U00010b91\U00010b99-\U00010b9c\U00010ba9-\U00010baf'
    '\U00010c00-\U00010c48\U00010c80-\U00010cb2\U00010cc0-\U00010cf2\U00010cfa-\U00010d23'
    '\U00010d30-\U00010d39\U00010e60-\U00010e7e\U00010e80-\U00010ea9\U00010ead\U00010eb0-\U00010eb1'
    '\U00010f00-\U00010f27\U00010f30-\U00010f45\U00010f51-\U00010f59\U00010f70-\U00010f81'
    '\U00010f86-\U00010f89\U00010fb0-\U00010fcb\U00010fe0-\U00010ff6\U00011003-\U00011037'
    '\U00011047-\U0001104d\U00011052-\U0001106f\U00011071-\U00011072\U00011075\U00011083-\U000110af'
    '\U000110bb-\U000110bc\U000110be-\U000110c1\U000110d0-\U000110e8\U000110f0-\U000110f9'
    '\U00011103-\U00011126\U00011136-\U00011144\U00011147\U00011150-\U00011172\U00011174-\U00011176'
    '\U00011183-\U000111b2\U000111c1-\U000111c8\U000111cd\U000111d0-\U000111df\U000111e1-\U000111f4'
    '\U00011200-\U00011211\U00011213-\U0001122b\U00011238-\U0001123d\U00011280-\U00011286\U00011288'
    '\U0001128a-\U0001128d\U0001128f-\U0001129d\U0001129f-\U000112a9\U000112b0-\U000112de'
    '\U000112f0-\U000112f9\U00011305-\U0001130c\U0001130f-\U00011310\U00011313-\U00011328'
    '\U0001132a-\U00011330\U00011332-\U00011333\U00011335-\U00011339\U0001133d\U00011350'
    '\U0001135d-\U00011361\U00011400-\U00011434\U00011447-\U0001145b\U0001145d\U0001145f-\U00011461'
    '\U00011480-\U000114af\U000114c4-\U000114c7\U000114d0-\U000114d9\U00011580-\U000115ae'
    '\U000115c1-\U000115db\U00011600-\U0001162f\U00011641-\U00011644\U00011650-\U00011659'
    '\U00011660-\U0001166c\U00011680-\U000116aa\U000116b8-\U000116b9\U000116c0-\U000116c9'
    '\U00011700-\U0001171a\U00011730-\U00011746\U00011800-\U0001182b\U0001183b\U000118a0-\U000118f2'
    '\U000118ff-\U00011906\U00011909\U0001190c-\U00011913\U00011915-\U00011916\U00011918-\U0001192f'
    '\U0001193f\U00011941\U00011944-\U00011946\U00011950-\U00011959\U000119a0-\U000119a7'
    '\U000119aa-\U000119d0\U000119e1-\U000119e3\U00011a00\U00011a0b-\U00011a32\U00011a3a'
    '\U00011a3f-\U00011a46\U00011a50\U00011a5c-\U00011a89\U00011a9a-\U00011aa2\U00011ab0-\U00011af8'
    '\U00011c00-\U00011c08\U00011c0a-\U00011c2e\U00011c40-\U00011c45\U00011c50-\U00011c6c'
    '\U00011c70-\U00011c8f\U00011d00-\U00011d06\U00011d08-\U00011d09\U00011d0b-\U00011d30\U00011d46'
    '\U00011d50-\U00011d59\U00011d60-\U00011d65\U00011d67-\U00011d68\U00011d6a-\U00011d89\U00011d98'
    '\U00011da0-\U00011da9\U00011ee0-\U00011ef2\U00011ef7-\U00011ef8\U00011fb0\U00011fc0-\U00011ff1'
    '\U00011fff-\U00012399\U00012400-\U0001246e\U00012470-\U00012474\U00012480-\U00012543'
    '\U00012f90-\U00012ff2\U00013000-\U0001342e\U00014400-\U00014646\U00016800-\U00016a38'
    '\U00016a40-\U00016a5e\U00016a60-\U00016a69\U00016a6e-\U00016abe\U00016ac0-\U00016ac9'
    '\U00016ad0-\U00016aed\U00016af5\U00016b00-\U00016b2f\U00016b37-\U00016b45\U00016b50-\U00016b59'
    '\U00016b5b-\U00016b61\U00016b63-\U00016b77\U00016b7d-\U00016b8f\U00016e40-\U00016e9a'
    '\U00016f00-\U00016f4a\U00016f50\U00016f93-\U00016f9f\U00016fe0-\U00016fe3\U00017000-\U000187f7'
    '\U00018800-\U00018cd5\U00018d00-\U00018d08\U0001aff0-\U0001aff3\U0001aff5-\U0001affb'
    '\U0001affd-\U0001affe\U0001b000-\U0001b122\U0001b150-\U0001b152\U0001b164-\U0001b167'
    '\U0001b170-\U0001b2fb\U0001bc00-\U0001bc6a\U0001bc70-\U0001bc7c\U0001bc80-\U0001bc88'
    '\U0001bc90-\U0001bc99\U0001bc9c\U0001bc9f\U0001cf50-\U0001cfc3\U0001d000-\U0001d0f5'
    '\U0001d100-\U0001d126\U0001d129-\U0001d164\U0001d16a-\U0001d16c\U0001d183-\U0001d184'
    '\U0001d18c-\U0001d1a9\U0001d1ae-\U0001d1ea\U0001d200-\U0001d241\U0001d245\U0001d2e0-\U0001d2f3'
    '\U0001d300-\U0001d356\U0001d360-\U0001d378\U0001d400-\U0001d454\U0001d456-\U0001d49c'
    '\U0001d49e-\U0001d49f\U0001d4a2\U0001d4a5-\U0001d4a6\U0001d4a9-\U0001d4ac\U0001d4ae-\U0001d4b9'
    '\U0001d4bb\U0001d4bd-\U0001d4c3\U0001d4c5-\U0001d505\U0001d507-\U0001d50a\U0001d50d-\U0001d514'
    '\U0001d516-\U0001d51c\U0001d51e-\U0001d539\U0001d53b-\U0001d53e\U0001d540-\U0001d544\U0001d546'
    '\U0001d54a-\U0001d550\U0001d552-\U0001d6a5\U0001d6a8-\U0001d7cb\U0001d7ce-\U0001d9ff'
    '\U0001da37-\U0001da3a\U0001da6d-\U0001da74\U0001da76-\U0001da83\U0001da85-\U0001da8b'
    '\U0001df00-\U0001df1e\U0001e100-\U0001e12c\U0001e137-\U0001e13d\U0001e140-\U0001e149'
    '\U0001e14e-\U0001e14f\U0001e290-\U0001e2ad\U0001e2c0-\U0001e2eb\U0001e2f0-\U0001e2f9\U0001e2ff'
    '\U0001e7e0-\U0001e7e6\U0001e7e8-\U0001e7eb\U0001e7ed-\U0001e7ee\U0001e7f0-\U0001e7fe'
    '\U0001e800-\U0001e8c4\U0001e8c7-\U0001e8cf\U0001e900-\U0001e943\U0001e94b\U0001e950-\U0001e959'
    '\U0001e95e-\U0001e95f\U0001ec71-\U0001ecb4\U0001ed01-\U0001ed3d\U0001ee00-\U0001ee03'
    '\U0001ee05-\U0001ee1f\U0001ee21-\U0001ee22\U0001ee24\U0001ee27\U0001ee29-\U0001ee32'
    '\U0001ee34-\U0001ee37\U0001ee39\U0001ee3b\U0001ee42\U0001ee47\U0001ee49\U0001ee4b'
    '\U0001ee4d-\U0001ee4f\U0001ee51-\U0001ee52\U0001ee54\U0001ee57\U0001ee59\U0001ee5b\U0001ee5d'
    '\U0001ee5f\U0001ee61-\U0001ee62\U0001ee64\U0001ee67-\U0001ee6a\U0001ee6c-\U0001ee72'
    '\U0001ee74-\U0001ee77\U0001ee79-\U0001ee7c\U0001ee7e\U0001ee80-\U0001ee89\U0001ee8b-\U0001ee9b'
    '\U0001eea1-\U0001eea3\U0001eea5-\U0001eea9\U0001eeab-\U0001eebb\U0001eef0-\U0001eef1'
    '\U0001f000-\U0001f02b\U0001f030-\U0001f093\U0001f0a0-\U0001f0ae\U0001f0b1-\U0001f0bf'
    '\U0001f0c1-\U0001f0cf\U0001f0d1-\U0001f0f5\U0001f100-\U0001f1ad\U0001f1e6-\U0001f202'
    '\U0001f210-\U0001f23b\U0001f240-\U0001f248\U0001f250-\U0001f251\U0001f260-\U0001f265'
    '\U0001f300-\U0001f6d7\U0001f6dd-\U0001f6ec\U0001f6f0-\U0001f6fc\U0001f700-\U0001f773'
    '\U0001f780-\U0001f7d8\U0001f7e0-\U0001f7eb\U0001f7f0\U0001f800-\U0001f80b\U0001f810-\U0001f847'
    '\U0001f850-\U0001f859\U0001f860-\U0001f887\U0001f890-\U0001f8ad\U0001f8b0-\U0001f8b1'
    '\U0001f900-\U0001fa53\U0001fa60-\U0001fa6d\U0001fa70-\U0001fa74\U0001fa78-\U0001fa7c'
    '\U0001fa80-\U0001fa86\U0001fa90-\U0001faac\U0001fab0-\U0001faba\U0001fac0-\U0001fac5'
    '\U0001fad0-\U0001fad9\U0001fae0-\U0001fae7\U0001faf0-\U0001faf6\U0001fb00-\U0001fb92'
    '\U0001fb94-\U0001fbca\U0001fbf0-\U0001fbf9\U00020000-\U0002a6df\U0002a700-\U0002b738'
    '\U0002b740-\U0002b81d\U0002b820-\U0002cea1\U0002ceb0-\U0002ebe0\U0002f800-\U0002fa1d'
    '\U00030000-\U0003134a';
  -- Combining marks.
  marks constant text := '\u0300-\u034e\u0350-\u036f\u0483-\u0489\u0591-\u05bd\u05bf\u05c1-\u05c2\u05c4-\u05c5\u05c7'
    '\u0610-\u061a\u064b-\u065f\u0670\u06d6-\u06dc\u06df-\u06e4\u06e7-\u06e8\u06ea-\u06ed\u0711'
    '\u0730-\u074a\u07a6-\u07b0\u07eb-\u07f3\u07fd\u0816-\u0819\u081b-\u0823\u0825-\u0827\u0829-\u082d'
    '\u0859-\u085b\u0898-\u089f\u08ca-\u08e1\u08e3-\u0903\u093a-\u093c\u093e-\u094f\u0951-\u0957'
    '\u0962-\u0963\u0981-\u0983\u09bc\u09be-\u09c4\u09c7-\u09c8\u09cb-\u09cd\u09d7\u09e2-\u09e3\u09fe'
    '\u0a01-\u0a03\u0a3c\u0a3e-\u0a42\u0a47-\u0a48\u0a4b-\u0a4d\u0a51\u0a70-\u0a71\u0a75\u0a81-\u0a83'
    '\u0abc\u0abe-\u0ac5\u0ac7-\u0ac9\u0acb-\u0acd\u0ae2-\u0ae3\u0afa-\u0aff\u0b01-\u0b03\u0b3c'
    '\u0b3e-\u0b44\u0b47-\u0b48\u0b4b-\u0b4d\u0b55-\u0b57\u0b62-\u0b63\u0b82\u0bbe-\u0bc2\u0bc6-\u0bc8'
    '\u0bca-\u0bcd\u0bd7\u0c00-\u0c04\u0c3c\u0c3e-\u0c44\u0c46-\u0c48\u0c4a-\u0c4d\u0c55-\u0c56'
    '\u0c62-\u0c63\u0c81-\u0c83\u0cbc\u0cbe-\u0cc4\u0cc6-\u0cc8\u0cca-\u0ccd\u0cd5-\u0cd6\u0ce2-\u0ce3'
    '\u0d00-\u0d03\u0d3b-\u0d3c\u0d3e-\u0d44\u0d46-\u0d48\u0d4a-\u0d4d\u0d57\u0d62-\u0d63\u0d81-\u0d83'
    '\u0dca\u0dcf-\u0dd4\u0dd6\u0dd8-\u0ddf\u0df2-\u0df3\u0e31\u0e34-\u0e3a\u0e47-\u0e4e\u0eb1'
    '\u0eb4-\u0ebc\u0ec8-\u0ecd\u0f18-\u0f19\u0f35\u0f37\u0f39\u0f3e-\u0f3f\u0f71-\u0f84\u0f86-\u0f87'
    '\u0f8d-\u0f97\u0f99-\u0fbc\u0fc6\u102b-\u103e\u1056-\u1059\u105e-\u1060\u1062-\u1064\u1067-\u106d'
    '\u1071-\u1074\u1082-\u108d\u108f\u109a-\u109d\u135d-\u135f\u1712-\u1715\u1732-\u1734\u1752-\u1753'
    '\u1772-\u1773\u17b6-\u17d3\u17dd\u1885-\u1886\u18a9\u1920-\u192b\u1930-\u193b\u1a17-\u1a1b'
    '\u1a55-\u1a5e\u1a60-\u1a7c\u1a7f\u1ab0-\u1ace\u1b00-\u1b04\u1b34-\u1b44\u1b6b-\u1b73\u1b80-\u1b82'
    '\u1ba1-\u1bad\u1be6-\u1bf3\u1c24-\u1c37\u1cd0-\u1cd2\u1cd4-\u1ce8\u1ced\u1cf4\u1cf7-\u1cf9'
    '\u1dc0-\u1dff\u20d0-\u20f0\u2cef-\u2cf1\u2d7f\u2de0-\u2dff\u302a-\u302f\u3099-\u309a\ua66f-\ua672'
    '\ua674-\ua67d\ua69e-\ua69f\ua6f0-\ua6f1\ua802\ua806\ua80b\ua823-\ua827\ua82c\ua880-\ua881'
    '\ua8b4-\ua8c5\ua8e0-\ua8f1\ua8ff\ua926-\ua92d\ua947-\ua953\ua980-\ua983\ua9b3-\ua9c0\ua9e5'
    '\uaa29-\uaa36\uaa43\uaa4c-\uaa4d\uaa7b-\uaa7d\uaab0\uaab2-\uaab4\uaab7-\uaab8\uaabe-\uaabf\uaac1'
    '\uaaeb-\uaaef\uaaf5-\uaaf6\uabe3-\uabea\uabec-\uabed\ufb1e\ufe20-\ufe2f\U000101fd\U000102e0'
    '\U00010376-\U0001037a\U00010a01-\U00010a03\U00010a05-\U00010a06\U00010a0c-\U00010a0f'
    '\U00010a38-\U00010a3a\U00010a3f\U00010ae5-\U00010ae6\U00010d24-\U00010d27\U00010eab-\U00010eac'
    '\U00010f46-\U00010f50\U00010f82-\U00010f85\U00011000-\U00011002\U00011038-\U00011046\U00011070'
    '\U00011073-\U00011074\U0001107f-\U00011082\U000110b0-\U000110ba\U000110c2\U00011100-\U00011102'
    '\U00011127-\U00011134\U00011145-\U00011146\U00011173\U00011180-\U00011182\U000111b3-\U000111c0'
    '\U000111c9-\U000111cc\U000111ce-\U000111cf\U0001122c-\U00011237\U0001123e\U000112df-\U000112ea'
    '\U00011300-\U00011303\U0001133b-\U0001133c\U0001133e-\U00011344\U00011347-\U00011348'
    '\U0001134b-\U0001134d\U00011357\U00011362-\U00011363\U00011366-\U0001136c\U00011370-\U00011374'
    '\U00011435-\U00011446\U0001145e\U000114b0-\U000114c3\U000115af-\U000115b5\U000115b8-\U000115c0'
    '\U000115dc-\U000115dd\U00011630-\U00011640\U000116ab-\U000116b7\U0001171d-\U0001172b'
    '\U0001182c-\U0001183a\U00011930-\U00011935\U00011937-\U00011938\U0001193b-\U0001193e\U00011940'
    '\U00011942-\U00011943\U000119d1-\U000119d7\U000119da-\U000119e0\U000119e4\U00011a01-\U00011a0a'
    '\U00011a33-\U00011a39\U00011a3b-\U00011a3e\U00011a47\U00011a51-\U00011a5b\U00011a8a-\U00011a99'
    '\U00011c2f-\U00011c36\U00011c38-\U00011c3f\U00011c92-\U00011ca7\U00011ca9-\U00011cb6'
    '\U00011d31-\U00011d36\U00011d3a\U00011d3c-\U00011d3d\U00011d3f-\U00011d45\U00011d47'
    '\U00011d8a-\U00011d8e\U00011d90-\U00011d91\U00011d93-\U00011d97\U00011ef3-\U00011ef6'
    '\U00016af0-\U00016af4\U00016b30-\U00016b36\U00016f4f\U00016f51-\U00016f87\U00016f8f-\U00016f92'
    '\U00016fe4\U00016ff0-\U00016ff1\U0001bc9d-\U0001bc9e\U0001cf00-\U0001cf2d\U0001cf30-\U0001cf46'
    '\U0001d165-\U0001d169\U0001d16d-\U0001d172\U0001d17b-\U0001d182\U0001d185-\U0001d18b'
    '\U0001d1aa-\U0001d1ad\U0001d242-\U0001d244\U0001da00-\U0001da36\U0001da3b-\U0001da6c\U0001da75'
    '\U0001da84\U0001da9b-\U0001da9f\U0001daa1-\U0001daaf\U0001e000-\U0001e006\U0001e008-\U0001e018'
    '\U0001e01b-\U0001e021\U0001e023-\U0001e024\U0001e026-\U0001e02a\U0001e130-\U0001e136\U0001e2ae'
    '\U0001e2ec-\U0001e2ef\U0001e8d0-\U0001e8d6\U0001e944-\U0001e94a';
  -- Space separators besides the plain space.
  spaces constant text := '\u00a0\u1680\u2000-\u200a\u202f\u205f\u3000';
  t text := coalesce(p_text, '');
BEGIN
  IF p_lines THEN
    t := regexp_replace(t, E'\r\n?', E'\n', 'g');
  END IF;
  t := regexp_replace(t, '[' || spaces || ']', ' ', 'g');
  t := regexp_replace(t, '[^' || shown || marks || ' ' || CASE WHEN p_lines THEN E'\n\t' ELSE '' END || ']', '', 'g');
  -- A mark belongs to the character before it: none at the start of a line or after a space, at most four on one.
  t := regexp_replace(t, E'(^|[ \n\t])[' || marks || ']+', E'\\1', 'g');
  t := regexp_replace(t, '([' || marks || ']{4})[' || marks || ']+', E'\\1', 'g');
  RETURN t;
END $$;

-- A name a login gives (a batch's, a document's, a page's, a definition's): one line of the class, at most 255
-- characters once cleaned (the program's own bound of an object's name); a longer one is refused.
CREATE FUNCTION public.qv_name_text(p_name text) RETURNS text LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  cleaned text;
BEGIN
  IF octet_length(p_name) > 64 * 1024 THEN
    RAISE EXCEPTION 'a name holds at most 255 characters' USING ERRCODE = '22001';
  END IF;
  cleaned := btrim(public.qv_clean_text(p_name, false));
  IF length(cleaned) > 255 THEN
    RAISE EXCEPTION 'a name holds at most 255 characters' USING ERRCODE = '22001';
  END IF;
  RETURN cleaned;
END $$;

-- A comment on a batch, a document or a page: lines of the class, at most 65535 characters.
CREATE FUNCTION public.qv_note_text(p_note text) RETURNS text LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF octet_length(p_note) > 4 * 65535 OR length(p_note) > 65535 THEN
    RAISE EXCEPTION 'a comment holds at most 65535 characters' USING ERRCODE = '22001';
  END IF;
  RETURN public.qv_clean_text(p_note, true);
END $$;

-- The names and comments of a project's batches, documents, pages and definitions, whoever writes them.
CREATE FUNCTION public.qv_bound_project_text() RETURNS trigger LANGUAGE plpgsql
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' OR NEW.name IS DISTINCT FROM OLD.name THEN
    NEW.name := public.qv_name_text(NEW.name);
  END IF;
  IF TG_TABLE_NAME IN ('qv_batches', 'qv_documents', 'qv_pages') THEN
    IF TG_OP = 'INSERT' OR NEW.comment IS DISTINCT FROM OLD.comment THEN
      NEW.comment := public.qv_note_text(NEW.comment);
    END IF;
  END IF;
  RETURN NEW;
END $$;

-- The trigger on a project's tables, made again with its row rules.
CREATE FUNCTION public.qv_text_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  target regclass;
  name text;
  columns text;
BEGIN
  FOREACH name IN ARRAY ARRAY['qv_batches', 'qv_documents', 'qv_pages', 'qv_named'] LOOP
    target := to_regclass(quote_ident(s) || '.' || name);
    CONTINUE WHEN target IS NULL;
    SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attname) INTO columns FROM pg_attribute a
      WHERE a.attrelid = target AND a.attname IN ('name', 'comment') AND NOT a.attisdropped;
    CONTINUE WHEN columns IS NULL OR (name <> 'qv_named' AND columns <> 'comment, name');
    EXECUTE format('DROP TRIGGER IF EXISTS qv_texts ON %s', target);
    EXECUTE format('CREATE TRIGGER qv_texts BEFORE INSERT OR UPDATE OF %s ON %s FOR EACH ROW '
                   'EXECUTE FUNCTION public.qv_bound_project_text()', CASE WHEN name = 'qv_named' THEN 'name' ELSE columns END,
                   target);
  END LOOP;
END $$;

CREATE OR REPLACE FUNCTION public.qv_content_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM public.qv_station_content_rules(p_project);
  PERFORM public.qv_worker_project_rights(p_project);
  PERFORM public.qv_text_rules(p_project);
END $$;

-- ---- A login's bounds hold however many calls it makes at once

-- Each call counted what the login held and took one more: eight connections asking at once each counted fifteen
-- tickets and took the sixteenth. Each ticket, task and lock a login takes is counted again when its transaction
-- commits, under a lock of the login's own that the next commit of the same login waits for, so that every count sees
-- the one before it.
CREATE FUNCTION public.qv_recount_bounds() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  login name;
  login_oid oid;
BEGIN
  IF TG_TABLE_NAME = 'qv_tickets' THEN
    login := NEW.user_name;
  ELSE
    SELECT k.user_name INTO login FROM qv_tickets k WHERE k.id = NEW.ticket_id;
  END IF;
  SELECT r.oid INTO login_oid FROM pg_roles r WHERE r.rolname = login;
  -- The server's owner sets what it likes.
  IF login_oid IS NULL OR EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname IN (login, session_user) AND r.rolsuper) THEN
    RETURN NULL;
  END IF;
  -- A count in a transaction whose snapshot was taken before the others' commits would not see them.
  IF current_setting('transaction_isolation') <> 'read committed' THEN
    RAISE EXCEPTION 'the server counts a login''s tickets, tasks and locks in read committed transactions'
      USING ERRCODE = '25001';
  END IF;
  PERFORM pg_advisory_xact_lock((7403::bigint << 32) | login_oid::bigint);
  IF TG_TABLE_NAME = 'qv_tickets' THEN
    IF (SELECT count(*) FROM qv_tickets k WHERE k.user_name = login AND k.expires >= now())
       > coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_user_tickets'), 16) THEN
      RAISE EXCEPTION 'user % holds as many tickets as a user may', login USING ERRCODE = '54000';
    END IF;
  ELSIF TG_TABLE_NAME = 'qv_tasks' THEN
    IF (SELECT count(*) FROM qv_tickets k JOIN qv_tasks t ON t.ticket_id = k.id
        WHERE k.user_name = login AND k.expires >= now() AND t.finished_at IS NULL)
       > coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_user_tasks'), 50) THEN
      RAISE EXCEPTION 'user % holds as many tasks as a user may', login USING ERRCODE = '54000';
    END IF;
  ELSE
    IF (SELECT count(*) FROM qv_tickets k JOIN qv_locks l ON l.ticket_id = k.id
        WHERE k.user_name = login AND k.expires >= now())
       > coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200) THEN
      RAISE EXCEPTION 'user % holds as many objects as a user may', login USING ERRCODE = '54000';
    END IF;
  END IF;
  RETURN NULL;
END $$;
CREATE CONSTRAINT TRIGGER qv_tickets_bounded AFTER INSERT ON public.qv_tickets DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW EXECUTE FUNCTION public.qv_recount_bounds();
CREATE CONSTRAINT TRIGGER qv_tasks_held_bounded AFTER UPDATE OF ticket_id ON public.qv_tasks
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.ticket_id IS NOT NULL AND NEW.ticket_id IS DISTINCT FROM OLD.ticket_id)
  EXECUTE FUNCTION public.qv_recount_bounds();
CREATE CONSTRAINT TRIGGER qv_locks_held_bounded AFTER INSERT ON public.qv_locks DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW EXECUTE FUNCTION public.qv_recount_bounds();

-- ---- Other databases of the server are no login's

-- The server's other databases took every login's connections too, where the program's sweeps do not look (a
-- notification queue is the whole server's).
DO $$
DECLARE
  d name;
BEGIN
  FOR d IN SELECT b.datname FROM pg_database b WHERE b.datname <> current_database() AND b.datallowconn LOOP
    EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', d);
  END LOOP;
END $$;

-- ---- Owners, rights and settings of what this step made

ALTER FUNCTION public.qv_end_idle_transactions() OWNER TO qv_signaller;
ALTER FUNCTION public.qv_claim_name(integer, text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_name_text(text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_note_text(text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_bound_project_text() OWNER TO qv_owner;
ALTER FUNCTION public.qv_text_rules(bigint) OWNER TO qv_project_owner;
ALTER FUNCTION public.qv_recount_bounds() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_end_idle_transactions(), public.qv_claim_name(integer, text), public.qv_name_text(text),
  public.qv_note_text(text),
  public.qv_bound_project_text(), public.qv_text_rules(bigint), public.qv_recount_bounds() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_end_idle_transactions() TO qv_owner;
GRANT EXECUTE ON FUNCTION public.qv_claim_name(integer, text) TO qv_user_admin;
GRANT EXECUTE ON FUNCTION pg_try_advisory_xact_lock(integer, integer) TO qv_user_admin;
GRANT EXECUTE ON FUNCTION pg_advisory_xact_lock(bigint) TO qv_owner;
GRANT EXECUTE ON FUNCTION public.qv_text_rules(bigint) TO qv_project_owner;
-- The texts' trigger runs as whoever writes the row.
GRANT EXECUTE ON FUNCTION public.qv_name_text(text), public.qv_note_text(text), public.qv_bound_project_text()
  TO qv_owner, qv_project_owner, qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup,
     qv_worker;

-- The projects there are now get the texts' trigger.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_text_rules(p);
  END LOOP;
END $$;

-- Replaced and new functions take the settings every program function runs under.
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace AND p.prokind = 'f'
             AND p.proowner IN ('qv_owner'::regrole, 'qv_project_owner'::regrole, 'qv_user_admin'::regrole,
                                'qv_signaller'::regrole)
             AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'statement\_timeout=%') LOOP
    EXECUTE format('ALTER FUNCTION %s SET lock_timeout = %L', f, '30s');
    EXECUTE format('ALTER FUNCTION %s SET statement_timeout = %L', f, '60s');
  END LOOP;
END $$;
