-- The server's schema, twenty-fourth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and
-- locks stay.

SET search_path = public;

-- ---- The time the server was away is given back before any ticket is judged run out

-- The tickets live when the server went away get the time it was away from the first program connection after its
-- start. Anything a login did before that call judged the tickets by their old expiry: a ticket taken (whose sweep
-- sent every task of the tickets that ran out while the server was away back to its queue and removed the tickets),
-- a hold for writing (which removes the locks of run-out tickets from the batch it takes), and a renewal (which moved
-- the latest renewal the resume reckons from past the server's start, so that it gave nobody anything). A plain login
-- need not call the resume first; the server now does, wherever a ticket is judged run out, and reckons only from
-- renewals made before its start, which are also the only ones it gives time to.

CREATE OR REPLACE FUNCTION public.qv_resume_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '5s' SET statement_timeout = '60s' AS $$
DECLARE
  started timestamptz := pg_postmaster_start_time();
  last_alive timestamptz;
BEGIN
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  PERFORM 1 FROM qv_server_runs FOR UPDATE;
  -- Without its record the server cannot tell when it last resumed: from now on it can, and gives nothing now rather
  -- than the same time again at every call.
  IF NOT FOUND THEN
    INSERT INTO qv_server_runs (started_at) VALUES (started) ON CONFLICT DO NOTHING;
    RETURN false;
  END IF;
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  -- The server last ran at the latest renewal it wrote before its start (a ticket keeps when it was last given or
  -- renewed, whatever its life); a ticket taken or renewed since the start has had nothing taken from it.
  SELECT max(k.renewed_at) INTO last_alive FROM qv_tickets k WHERE k.renewed_at < started;
  IF last_alive IS NOT NULL THEN
    UPDATE qv_tickets k SET expires = k.expires + (started - last_alive)
      WHERE k.expires >= last_alive AND k.renewed_at < started;
  END IF;
  UPDATE qv_server_runs SET started_at = started;
  RETURN true;
END $$;

-- Whether the tickets are resumed for this start of the server (now, if not yet); false while another session is
-- resuming them, whose tickets are then not to be judged.
CREATE FUNCTION public.qv_tickets_resumed() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
BEGIN
  IF (SELECT r.started_at FROM qv_server_runs r) = pg_postmaster_start_time() THEN
    RETURN true;
  END IF;
  -- Nobody waits here: a session resuming them (or holding the record open) is not waited for.
  BEGIN
    PERFORM 1 FROM qv_server_runs FOR UPDATE NOWAIT;
  EXCEPTION WHEN lock_not_available THEN
    RETURN false;
  END;
  PERFORM public.qv_resume_tickets();
  RETURN true;
END $$;
ALTER FUNCTION public.qv_tickets_resumed() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_tickets_resumed() FROM PUBLIC;

-- Each session's sweeps, at most once a second: sessions holding up the others end, statements past the bound are
-- cancelled or ended, transactions left open past theirs end, logins whose time out is up are let in again. Tickets
-- are swept only once they got the time the server was away.
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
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
  IF NOT public.qv_tickets_resumed() THEN
    RETURN false;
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

-- A batch held for writing: as before, once the tickets got the time the server was away.
CREATE OR REPLACE FUNCTION public.qv_hold_for_write(p_ticket bigint, p_project bigint, p_kinds "char"[], p_ids bigint[], p_station text)
RETURNS bigint[] LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
DECLARE
  batch bigint;
  taken bigint[] := '{}';
  bound bigint := coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200);
BEGIN
  -- Whose task or lock a batch is, and whose lock is to go, is known only once the tickets that ran out while the
  -- server was away got that time back.
  IF NOT public.qv_tickets_resumed() THEN
    RAISE EXCEPTION 'the server is giving its tickets back the time it was away: try again' USING ERRCODE = '55P03';
  END IF;
  PERFORM qv_require(qv_working_roles());
  IF NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p_ticket AND k.user_name = session_user
                 AND k.expires >= now()) THEN
    RAISE EXCEPTION 'ticket % is gone: expired, or not the caller''s', p_ticket USING ERRCODE = 'QV002';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  FOREACH batch IN ARRAY qv_content_batches(p_project, p_kinds, p_ids) LOOP
    IF qv_other_holder(p_project, p_ticket, batch, NULL) IS NOT NULL THEN
      RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
        USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
    END IF;
    CONTINUE WHEN qv_ticket_covers(p_ticket, p_project, 'B', batch);
    UPDATE qv_locks l SET writes = l.writes + 1
      WHERE l.project_id = p_project AND l.kind = 'B' AND l.object_id = batch AND l.ticket_id = p_ticket;
    IF FOUND THEN
      taken := taken || batch;
      CONTINUE;
    END IF;
    IF NOT qv_caller_in(ARRAY['qv_operator', 'qv_setup', 'qv_administrator']) THEN
      RAISE EXCEPTION 'permission denied: no task of ticket % covers batch %', p_ticket, batch USING ERRCODE = '42501';
    END IF;
    IF qv_caller_locks() >= bound THEN
      RAISE EXCEPTION 'user % holds as many objects as a user may', session_user USING ERRCODE = '54000';
    END IF;
    IF public.qv_try_object_lock(p_project, 'B', batch) THEN
      -- Taken meanwhile by another connection of the same station (its worker, its window): counted once more.
      UPDATE qv_locks l SET writes = l.writes + 1
        WHERE l.project_id = p_project AND l.kind = 'B' AND l.object_id = batch AND l.ticket_id = p_ticket;
      IF FOUND THEN
        taken := taken || batch;
        CONTINUE;
      END IF;
      -- A lock whose ticket expired holds nothing any more; its station's writes are fenced.
      DELETE FROM qv_locks l USING qv_tickets k
        WHERE k.id = l.ticket_id AND k.expires < now() AND l.project_id = p_project AND l.kind = 'B'
          AND l.object_id = batch;
      INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station, kept, writes)
        VALUES (p_project, 'B', batch, p_ticket, coalesce(p_station, ''), false, 1)
        ON CONFLICT (project_id, kind, object_id) DO NOTHING;
      IF FOUND THEN
        taken := taken || batch;
        CONTINUE;
      END IF;
    END IF;
    RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
      USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
  END LOOP;
  RETURN taken;
END $$;

-- ---- A project's keys are the server's to give

-- A row's key (its id) comes from its table's sequence. A login gave keys of its own: a row added with a key ahead of
-- the sequence (a batch, a million documents) made every other station's next rows of that table fail on the key
-- taken before them; a key changed on a row did the same; and a set-up user could set a table's sequence back (every
-- insert failing on the keys there are) or to its end (none at all). A document's export identity (`export_key`,
-- given when it is made, kept by copies of a project) could be set to another document's, whose rows in an export
-- target the next export then took for its own, and the run its export was about to write (`export_run`) to a text of
-- any length. Now:
--  - a row a login adds carries a key the table's sequence gave already, and no row's key changes;
--  - a project's sequences are set only by the server: an upload sets where they go on through qv_follow_given_keys,
--    while its project is being made, and never back;
--  - a document's export identity is one the program gives (0 for a document made before there were identities, else
--    from 2^40 up to 2^62), unique in its project, and never changes; its run is a run's name (letters, digits, - and
--    _, 64 at most).
-- The server's own functions (run as the project's or the server's owner) and an upload of a project keep their keys.

-- Whether the current role is the server's own (its functions, its owner), which keeps keys as they come.
CREATE FUNCTION public.qv_keys_as_given() RETURNS boolean LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT current_user IN ('qv_project_owner', 'qv_owner')
      OR coalesce((SELECT r.rolsuper FROM pg_roles r WHERE r.rolname = current_user), false)
$$;

-- The last key a project table's sequence gave.
CREATE FUNCTION public.qv_keys_given(p_sequence regclass) RETURNS bigint LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  given bigint;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                 WHERE c.oid = p_sequence AND c.relkind = 'S' AND n.nspname ~ '^qv_project_[0-9]+$') THEN
    RAISE EXCEPTION 'not a sequence of a project' USING ERRCODE = '42501';
  END IF;
  EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %s', p_sequence)
    INTO given;
  RETURN given;
END $$;

-- Rows a statement added: none with a key its table's sequence has not given (the sequence, the trigger's argument).
CREATE FUNCTION public.qv_guard_added_keys() RETURNS trigger LANGUAGE plpgsql
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  highest bigint;
BEGIN
  IF public.qv_keys_as_given() OR public.qv_making_project(substr(TG_TABLE_SCHEMA, 12)::bigint) THEN
    RETURN NULL;
  END IF;
  SELECT max(a.id) INTO highest FROM added a;
  IF highest > public.qv_keys_given(TG_ARGV[0]::regclass) THEN
    RAISE EXCEPTION 'permission denied: the key of a row of % is the server''s to give', TG_TABLE_NAME
      USING ERRCODE = '42501';
  END IF;
  RETURN NULL;
END $$;

-- A row's key, or a document's export identity, changed by a login.
CREATE FUNCTION public.qv_refuse_key_change() RETURNS trigger LANGUAGE plpgsql
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF public.qv_keys_as_given() THEN
    RETURN NEW;
  END IF;
  RAISE EXCEPTION 'permission denied: the key of a row of % is the server''s to give', TG_TABLE_NAME
    USING ERRCODE = '42501';
END $$;

-- A document's export identity or run outside what the program gives.
CREATE FUNCTION public.qv_refuse_export_identity() RETURNS trigger LANGUAGE plpgsql
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RAISE EXCEPTION 'a document''s export identity is 0 or from 2^40 below 2^62, and its export run a name of at most '
                  '64 letters, digits, - and _' USING ERRCODE = '22023';
END $$;

-- The keys' triggers on a project's tables, made again with its row rules; a project's sequences set by the server
-- alone. A project made before has its sequences go on after any key a login gave ahead of them, and its export
-- identities made unique first (a document whose identity another, older one has, or one the program does not give,
-- keeps its number as its identity; a run not the program's is forgotten).
CREATE FUNCTION public.qv_key_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  r record;
  documents regclass := to_regclass(quote_ident(s) || '.qv_documents');
  highest bigint;
BEGIN
  -- A table whose key is another's (a definition's is its name's): that one's keys are guarded, and its reference
  -- holds this one to them.
  FOR r IN SELECT c.oid::regclass AS target, pg_get_serial_sequence(c.oid::regclass::text, 'id') AS sequence,
                  EXISTS (SELECT 1 FROM pg_constraint f WHERE f.conrelid = c.oid AND f.contype = 'f'
                          AND f.conkey = ARRAY[a.attnum]) AS referring
           FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid
           WHERE c.relnamespace = to_regnamespace(s) AND c.relkind = 'r' AND a.attname = 'id'
             AND a.attidentity <> '' AND NOT a.attisdropped ORDER BY c.relname LOOP
    -- Keys a login gave ahead of the sequence before: the sequence goes on after them.
    EXECUTE format('SELECT coalesce(max(id), 0) FROM %s', r.target) INTO highest;
    IF highest > public.qv_keys_given(r.sequence::regclass) THEN
      PERFORM setval(r.sequence::regclass, highest);
    END IF;
    EXECUTE format('DROP TRIGGER IF EXISTS qv_keys_added ON %s', r.target);
    IF NOT r.referring THEN
      EXECUTE format('CREATE TRIGGER qv_keys_added AFTER INSERT ON %s REFERENCING NEW TABLE AS added '
                     'FOR EACH STATEMENT EXECUTE FUNCTION public.qv_guard_added_keys(%L)', r.target, r.sequence);
    END IF;
    EXECUTE format('DROP TRIGGER IF EXISTS qv_keys_kept ON %s', r.target);
    IF r.target = documents AND EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = documents
                                        AND a.attname = 'export_key' AND NOT a.attisdropped) THEN
      EXECUTE format('CREATE TRIGGER qv_keys_kept BEFORE UPDATE OF id, export_key ON %s FOR EACH ROW '
                     'WHEN (NEW.id IS DISTINCT FROM OLD.id OR NEW.export_key IS DISTINCT FROM OLD.export_key) '
                     'EXECUTE FUNCTION public.qv_refuse_key_change()', r.target);
    ELSE
      EXECUTE format('CREATE TRIGGER qv_keys_kept BEFORE UPDATE OF id ON %s FOR EACH ROW '
                     'WHEN (NEW.id IS DISTINCT FROM OLD.id) EXECUTE FUNCTION public.qv_refuse_key_change()', r.target);
    END IF;
  END LOOP;
  EXECUTE format('REVOKE UPDATE ON ALL SEQUENCES IN SCHEMA %I FROM PUBLIC, qv_administrator, qv_operator, qv_validator, '
                 'qv_verifier, qv_senior_corrector, qv_setup, qv_worker', s);
  IF documents IS NULL OR (SELECT count(*) FROM pg_attribute a WHERE a.attrelid = documents
                           AND a.attname IN ('export_key', 'export_run') AND NOT a.attisdropped) <> 2 THEN
    RETURN;
  END IF;
  IF to_regclass(quote_ident(s) || '.qv_documents_export_key') IS NULL THEN
    EXECUTE format('UPDATE %1$s d SET export_key = 0 WHERE d.export_key <> 0 AND (d.export_key < 1099511627776 '
                   'OR d.export_key >= 4611686018427387904 OR EXISTS (SELECT 1 FROM %1$s e '
                   'WHERE e.export_key = d.export_key AND e.id < d.id))', documents);
    EXECUTE format('UPDATE %s SET export_run = '''' WHERE export_run !~ ''^[0-9A-Za-z_-]{0,64}$''', documents);
    EXECUTE format('CREATE UNIQUE INDEX qv_documents_export_key ON %s (export_key) WHERE export_key <> 0',
                   documents);
  END IF;
  EXECUTE format('DROP TRIGGER IF EXISTS qv_export_identity ON %s', documents);
  EXECUTE format('CREATE TRIGGER qv_export_identity BEFORE INSERT OR UPDATE OF export_key, export_run ON %s '
                 'FOR EACH ROW WHEN ((NEW.export_key <> 0 AND (NEW.export_key < 1099511627776 '
                 'OR NEW.export_key >= 4611686018427387904)) OR NEW.export_run !~ ''^[0-9A-Za-z_-]{0,64}$'') '
                 'EXECUTE FUNCTION public.qv_refuse_export_identity()', documents);
END $$;

-- An upload's rows came with their keys: each table's sequence goes on after the largest the file ever gave (so that
-- a key of a row deleted before the upload does not come back), and after every row there is; never back.
CREATE FUNCTION public.qv_follow_given_keys(p_table text, p_given bigint) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  target regclass := to_regclass(p_table);
  schema_name text;
  sequence text;
  highest bigint;
BEGIN
  IF target IS NULL THEN
    RETURN;
  END IF;
  SELECT n.nspname INTO schema_name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE c.oid = target AND c.relkind = 'r';
  IF schema_name IS NULL OR schema_name !~ '^qv_project_[0-9]+$'
     OR NOT public.qv_making_project(substr(schema_name, 12)::bigint) THEN
    RAISE EXCEPTION 'permission denied: a project''s keys go on where the server says, but while it is uploaded'
      USING ERRCODE = '42501';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = target AND a.attname = 'id' AND NOT a.attisdropped) THEN
    RETURN;
  END IF;
  sequence := pg_get_serial_sequence(target::text, 'id');
  IF sequence IS NULL THEN
    RETURN;
  END IF;
  -- Keys stay far below 2^40 (the program's export identities begin there): a file that says otherwise would leave
  -- its project's tables no keys to give.
  EXECUTE format('SELECT greatest((SELECT coalesce(max(id), 0) FROM %s), $1, public.qv_keys_given(%L::regclass))',
                 target, sequence)
    INTO highest USING greatest(coalesce(p_given, 0), 0);
  IF highest >= 1099511627776 THEN
    RAISE EXCEPTION 'the keys of % go beyond what a project holds', p_table USING ERRCODE = '22003';
  END IF;
  PERFORM setval(sequence::regclass, highest + 1, false);
END $$;

CREATE OR REPLACE FUNCTION public.qv_content_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
BEGIN
  PERFORM public.qv_station_content_rules(p_project);
  PERFORM public.qv_worker_project_rights(p_project);
  PERFORM public.qv_text_rules(p_project);
  PERFORM public.qv_key_rules(p_project);
END $$;

ALTER FUNCTION public.qv_keys_as_given() OWNER TO qv_owner;
ALTER FUNCTION public.qv_keys_given(regclass) OWNER TO qv_project_owner;
ALTER FUNCTION public.qv_guard_added_keys() OWNER TO qv_owner;
ALTER FUNCTION public.qv_refuse_key_change() OWNER TO qv_owner;
ALTER FUNCTION public.qv_refuse_export_identity() OWNER TO qv_owner;
ALTER FUNCTION public.qv_key_rules(bigint) OWNER TO qv_project_owner;
ALTER FUNCTION public.qv_follow_given_keys(text, bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_keys_as_given(), public.qv_keys_given(regclass), public.qv_guard_added_keys(),
  public.qv_refuse_key_change(), public.qv_refuse_export_identity(), public.qv_key_rules(bigint),
  public.qv_follow_given_keys(text, bigint) FROM PUBLIC;
-- The keys' triggers run as whoever writes the rows.
GRANT EXECUTE ON FUNCTION public.qv_keys_as_given(), public.qv_keys_given(regclass), public.qv_guard_added_keys(),
  public.qv_refuse_key_change(), public.qv_refuse_export_identity()
  TO qv_owner, qv_project_owner, qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup,
     qv_worker;
GRANT EXECUTE ON FUNCTION public.qv_key_rules(bigint) TO qv_project_owner;
GRANT EXECUTE ON FUNCTION public.qv_follow_given_keys(text, bigint) TO qv_setup, qv_administrator;

-- The projects there are now get the keys' triggers.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_key_rules(p);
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
