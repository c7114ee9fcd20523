-- The server's schema, twenty-fifth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and
-- locks stay.

SET search_path = public;

-- ---- What a login stores in a project's rows is bounded by what the program stores there

-- A login could store a text of any length in a field's value, a document's notes, a page's messages or a
-- registration value, and bytes of any length beside a value, in a page's preview or in an image: hundreds of
-- megabytes that every station opening the batch then read. Each text and each run of bytes the stations and the
-- workers write in a project's rows is bounded now, whoever writes it and by whichever path (a row written directly, a
-- server function), at what the program itself writes or reads back:
--  - a field's value: 1,048,576 characters, the longest value the program reads; its characters' records (24 bytes
--    each), confidences (one byte each) and variants as many as the program writes for a text that long (a character
--    is at most two of the program's);
--  - a document's notes, assembling errors, a registration value, a rule error's references and a table's lines on a
--    page: 1,048,576 characters;
--  - a page's error and warning, a rule error's text, a document's barcode and external id: 65,535 characters, as a
--    comment;
--  - keys, labels, file names, the records of who reached a document and the identity of a definition, batch type or
--    import profile: 4,096 characters;
--  - an image: 524,288,000 bytes (the import's bound of a file, 500 MB); a page's preview 4 MB, its registration 16 MB,
--    a definition page's fingerprint 4 MB, an import profile's settings 1 MB.
-- A value stored before this step beyond its bound stays until it is changed. The names and comments of batches,
-- documents, pages and definitions keep their bounds (the eighteenth step), and so do a task's comment and the
-- labels (the fifteenth). A refusal is SQLSTATE 22001, saying "<what> holds at most <n> characters" (or bytes).

-- The text, unless it is within the bound or was stored so before (p_prior: the row's value before the change).
CREATE FUNCTION public.qv_bound_length(p_value text, p_prior text, p_bound integer, p_what text) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  -- Measured by its bytes first: a character is one to four of them, so that a long text is not counted whole.
  IF p_value IS NULL OR octet_length(p_value) <= p_bound
     OR (octet_length(p_value) <= 4 * p_bound::bigint AND length(p_value) <= p_bound) THEN
    RETURN;
  END IF;
  IF p_value IS NOT DISTINCT FROM p_prior THEN
    RETURN;
  END IF;
  RAISE EXCEPTION '% holds at most % characters', p_what, p_bound USING ERRCODE = '22001';
END $$;

-- The bytes, so too.
CREATE FUNCTION public.qv_bound_bytes(p_value bytea, p_prior bytea, p_bound bigint, p_what text) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_value IS NULL OR octet_length(p_value) <= p_bound OR p_value IS NOT DISTINCT FROM p_prior THEN
    RETURN;
  END IF;
  RAISE EXCEPTION '% holds at most % bytes', p_what, p_bound USING ERRCODE = '22001';
END $$;

-- The texts and bytes of a project's rows that the stations and the workers write, whoever writes them.
CREATE FUNCTION public.qv_bound_project_values() RETURNS trigger LANGUAGE plpgsql
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  characters bigint;
BEGIN
  CASE TG_TABLE_NAME
  WHEN 'qv_field_values' THEN
    PERFORM public.qv_bound_length(NEW.text, OLD.text, 1048576, 'a field''s value');
    characters := coalesce(length(NEW.text), 0);
    PERFORM public.qv_bound_bytes(NEW.chars, OLD.chars, 48 * characters, 'a field value''s character record');
    PERFORM public.qv_bound_bytes(NEW.confidence, OLD.confidence, 2 * characters, 'a field value''s confidence record');
    PERFORM public.qv_bound_bytes(NEW.variants, OLD.variants, 64 * (2 * characters + 1) + 4096,
                                  'a field value''s list of variants');
  WHEN 'qv_documents' THEN
    PERFORM public.qv_bound_length(NEW.access_modified, OLD.access_modified, 4096, 'a document''s access record');
    PERFORM public.qv_bound_length(NEW.access_second, OLD.access_second, 4096, 'a document''s access record');
    PERFORM public.qv_bound_length(NEW.access_third, OLD.access_third, 4096, 'a document''s access record');
    PERFORM public.qv_bound_length(NEW.assembly_errors, OLD.assembly_errors, 1048576,
                                   'a document''s list of assembling errors');
    PERFORM public.qv_bound_length(NEW.barcode, OLD.barcode, 65535, 'a document''s barcode');
    PERFORM public.qv_bound_length(NEW.external_id, OLD.external_id, 65535, 'a document''s external id');
    PERFORM public.qv_bound_length(NEW.process_notes, OLD.process_notes, 1048576, 'a document''s notes');
  WHEN 'qv_pages' THEN
    PERFORM public.qv_bound_length(NEW.error_message, OLD.error_message, 65535, 'a page''s error');
    PERFORM public.qv_bound_length(NEW.warning_message, OLD.warning_message, 65535, 'a page''s warning');
    PERFORM public.qv_bound_length(NEW.source_label, OLD.source_label, 4096, 'a page''s source');
    PERFORM public.qv_bound_bytes(NEW.preview, OLD.preview, 4194304, 'a page''s preview');
    PERFORM public.qv_bound_bytes(NEW.registration, OLD.registration, 16777216, 'a page''s registration');
  WHEN 'qv_images' THEN
    PERFORM public.qv_bound_length(NEW.format, OLD.format, 4096, 'an image''s format');
    PERFORM public.qv_bound_length(NEW.source_name, OLD.source_name, 4096, 'an image''s file name');
    PERFORM public.qv_bound_bytes(NEW.data, OLD.data, 524288000, 'an image');
  WHEN 'qv_registration' THEN
    PERFORM public.qv_bound_length(NEW.name, OLD.name, 4096, 'a registration parameter''s name');
    PERFORM public.qv_bound_length(NEW.value, OLD.value, 1048576, 'a registration parameter''s value');
  WHEN 'qv_rule_errors' THEN
    PERFORM public.qv_bound_length(NEW.rule_name, OLD.rule_name, 4096, 'a rule''s name');
    PERFORM public.qv_bound_length(NEW.text, OLD.text, 65535, 'a rule''s message');
    PERFORM public.qv_bound_length(NEW.refs, OLD.refs, 1048576, 'a rule error''s list of references');
  WHEN 'qv_page_tables' THEN
    PERFORM public.qv_bound_length(NEW.borders, OLD.borders, 1048576, 'a table''s list of borders');
    PERFORM public.qv_bound_length(NEW.fields, OLD.fields, 1048576, 'a table''s list of fields');
    PERFORM public.qv_bound_length(NEW.splitters, OLD.splitters, 1048576, 'a table''s list of splitters');
    PERFORM public.qv_bound_length(NEW.rows_matched, OLD.rows_matched, 1048576, 'a table''s list of rows');
  WHEN 'qv_page_registrations' THEN
    PERFORM public.qv_bound_length(NEW.transform, OLD.transform, 4096, 'a page''s placement');
  WHEN 'qv_page_block_regions' THEN
    PERFORM public.qv_bound_length(NEW.region, OLD.region, 4096, 'a block''s region');
  WHEN 'qv_hot_folder_files' THEN
    PERFORM public.qv_bound_length(NEW.file_key, OLD.file_key, 4096, 'a watched file''s key');
    PERFORM public.qv_bound_length(NEW.committed, OLD.committed, 4096, 'a watched file''s record');
  WHEN 'qv_template_fingerprints' THEN
    PERFORM public.qv_bound_bytes(NEW.fingerprint_key, OLD.fingerprint_key, 4096, 'a fingerprint''s key');
    PERFORM public.qv_bound_bytes(NEW.fingerprint, OLD.fingerprint, 4194304, 'a page template''s fingerprint');
  WHEN 'qv_named' THEN
    -- The lists of definitions, batch types and import profiles, whose identity the program makes (other lists keep
    -- settings there, written by set-up users and administrators only).
    IF NEW.list IN (0, 1, 2) THEN
      PERFORM public.qv_bound_length(NEW.identity, OLD.identity, 4096, 'an identity');
    END IF;
  WHEN 'qv_import_profiles' THEN
    PERFORM public.qv_bound_bytes(NEW.settings, OLD.settings, 1048576, 'an import profile''s settings record');
  ELSE
    NULL;
  END CASE;
  RETURN NEW;
END $$;

-- The trigger on a project's tables, made again with its row rules. A table of a format from before one of its columns
-- (a project whose tables are still to be brought up to date, which no station opens) gets it once they are.
CREATE FUNCTION public.qv_length_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  r record;
  target regclass;
BEGIN
  FOR r IN SELECT * FROM (VALUES
      ('qv_field_values', ARRAY['text', 'confidence', 'chars', 'variants']),
      ('qv_documents', ARRAY['access_modified', 'access_second', 'access_third', 'assembly_errors', 'barcode',
                             'external_id', 'process_notes']),
      ('qv_pages', ARRAY['error_message', 'warning_message', 'source_label', 'preview', 'registration']),
      ('qv_images', ARRAY['format', 'source_name', 'data']),
      ('qv_registration', ARRAY['name', 'value']),
      ('qv_rule_errors', ARRAY['rule_name', 'text', 'refs']),
      ('qv_page_tables', ARRAY['borders', 'fields', 'splitters', 'rows_matched']),
      ('qv_page_registrations', ARRAY['transform']),
      ('qv_page_block_regions', ARRAY['region']),
      ('qv_hot_folder_files', ARRAY['file_key', 'committed']),
      ('qv_template_fingerprints', ARRAY['fingerprint_key', 'fingerprint']),
      ('qv_named', ARRAY['identity']),
      ('qv_import_profiles', ARRAY['settings'])) AS t(name, columns)
  LOOP
    target := to_regclass(quote_ident(s) || '.' || r.name);
    CONTINUE WHEN target IS NULL;
    EXECUTE format('DROP TRIGGER IF EXISTS qv_lengths ON %s', target);
    CONTINUE WHEN (SELECT count(*) FROM pg_attribute a WHERE a.attrelid = target AND a.attname = ANY (r.columns)
                     AND NOT a.attisdropped) <> cardinality(r.columns);
    EXECUTE format('CREATE TRIGGER qv_lengths BEFORE INSERT OR UPDATE OF %s ON %s FOR EACH ROW '
                   'EXECUTE FUNCTION public.qv_bound_project_values()',
                   (SELECT string_agg(quote_ident(c), ', ' ORDER BY c) FROM unnest(r.columns) c), target);
  END LOOP;
END $$;

CREATE OR REPLACE FUNCTION public.qv_content_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
BEGIN
  PERFORM public.qv_station_content_rules(p_project);
  PERFORM public.qv_worker_project_rights(p_project);
  PERFORM public.qv_text_rules(p_project);
  PERFORM public.qv_key_rules(p_project);
  PERFORM public.qv_length_rules(p_project);
END $$;

-- ---- A write under a task that was taken from the station is refused as the task's loss

-- A station that writes under a task meets the task taken by another ticket (an administrator took it) or sent back
-- to its queue by another login while the station still shows it. Its write was refused as a login's with no right to
-- the batch (42501), or by the row rules, or as a batch another station holds (QV007), and the station told the user
-- that its role did not allow it or that the batch was being changed elsewhere. A task now keeps the ticket it was taken
-- from by another login last (`left_ticket`, until that ticket takes it again), and a hold for writing, a lock or
-- the fence of a write under the locks that ticket took, of a batch of that task, is refused as the task's loss
-- (QV009), which the station tells in its words for a task taken from it. A task the station itself completed,
-- returned or sent on keeps no such ticket; a login refused for having no task over a batch at all is refused as
-- before.

ALTER TABLE public.qv_tasks ADD COLUMN left_ticket bigint;
CREATE INDEX qv_tasks_left_ticket ON public.qv_tasks (left_ticket) WHERE left_ticket IS NOT NULL;

-- As before (the fifteenth step); the ticket a task is taken from by another login is kept with it.
CREATE OR REPLACE FUNCTION public.qv_bound_task() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
BEGIN
  IF TG_OP = 'INSERT' OR NEW.comment IS DISTINCT FROM OLD.comment THEN
    NEW.comment := public.qv_comment_text(NEW.comment);
  END IF;
  IF NEW.postponed_until IS NOT NULL AND (TG_OP = 'INSERT' OR NEW.postponed_until IS DISTINCT FROM OLD.postponed_until)
     AND NEW.postponed_until > now() + interval '7 days' THEN
    RAISE EXCEPTION 'a task is postponed by at most a week' USING ERRCODE = '22023';
  END IF;
  IF TG_OP = 'INSERT' THEN
    NEW.left_ticket := NULL;
  ELSIF NEW.ticket_id IS DISTINCT FROM OLD.ticket_id THEN
    -- Back with the ticket it was taken from.
    IF NEW.ticket_id = OLD.left_ticket THEN
      NEW.left_ticket := NULL;
    END IF;
    -- Taken from a ticket by another login (or by the server, as it sweeps a ticket that ran out).
    IF OLD.ticket_id IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = OLD.ticket_id AND k.user_name = session_user) THEN
      NEW.left_ticket := OLD.ticket_id;
    END IF;
  ELSE
    NEW.left_ticket := OLD.left_ticket;
  END IF;
  RETURN NEW;
END $$;

-- Whether an open task over the batch was taken from the ticket by another login and is not the ticket's again. (A
-- task finished since says nothing: the batch may be the ticket's to hold otherwise, an operator's outside tasks.)
CREATE FUNCTION public.qv_task_left(p_ticket bigint, p_project bigint, p_batch bigint) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT p_batch IS NOT NULL AND EXISTS (
    SELECT 1 FROM public.qv_tasks t WHERE t.left_ticket = p_ticket AND t.project_id = p_project
      AND t.finished_at IS NULL AND t.ticket_id IS DISTINCT FROM p_ticket AND p_batch = ANY (t.batch_ids))
$$;

CREATE OR REPLACE FUNCTION public.qv_fence(p_project bigint, p_tickets bigint[], p_kinds "char"[], p_objects bigint[])
RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
BEGIN
  PERFORM 1 FROM qv_tickets k WHERE k.id = ANY (p_tickets) AND k.user_name = session_user AND k.expires >= now()
    ORDER BY k.id FOR KEY SHARE OF k;
  IF cardinality(p_tickets) <> cardinality(p_kinds) OR cardinality(p_tickets) <> cardinality(p_objects)
     OR EXISTS (SELECT 1 FROM unnest(p_tickets, p_kinds, p_objects) AS h(ticket, kind, object)
                WHERE NOT EXISTS (SELECT 1 FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
                                  WHERE l.project_id = p_project AND l.kind = h.kind AND l.object_id = h.object
                                    AND l.ticket_id = h.ticket AND k.user_name = session_user
                                    AND k.expires >= now())) THEN
    RAISE EXCEPTION 'a lock of this station is lost: its ticket expired or the lock moved on' USING ERRCODE = 'QV005';
  END IF;
  -- A lock the station took under a task holds nothing once the task was taken from it.
  IF EXISTS (SELECT 1 FROM unnest(p_tickets, p_kinds, p_objects) AS h(ticket, kind, object)
             WHERE h.kind IN ('B', 'D') AND NOT qv_ticket_covers(h.ticket, p_project, h.kind, h.object)
               AND qv_task_left(h.ticket, p_project,
                                CASE h.kind WHEN 'B' THEN h.object ELSE qv_batch_of(p_project, h.object) END)) THEN
    RAISE EXCEPTION 'a task of this station was taken from it' USING ERRCODE = 'QV009';
  END IF;
END $$;

-- As before (the fifteenth step), a lock of a batch whose task was taken from the ticket refused as the task's loss.
CREATE OR REPLACE FUNCTION public.qv_lock_object(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint,
                                                 p_station text)
RETURNS text LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
DECLARE
  holder text;
BEGIN
  PERFORM qv_sweep_tickets();
  PERFORM qv_renew_ticket(p_ticket);
  -- Held already: the ticket keeps it.
  UPDATE qv_locks l SET kept = true WHERE l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind
    AND l.object_id = p_object;
  IF FOUND THEN
    RETURN '';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  IF p_kind IS NULL OR p_kind NOT IN ('B', 'D', 'T') THEN
    RAISE EXCEPTION 'no such kind of lock' USING ERRCODE = '22023';
  END IF;
  IF p_kind = 'T' AND NOT qv_caller_in(ARRAY['qv_setup', 'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % does not edit definitions', session_user USING ERRCODE = '42501';
  END IF;
  IF p_kind IN ('B', 'D') AND NOT qv_ticket_covers(p_ticket, p_project, p_kind, p_object)
     AND qv_task_left(p_ticket, p_project, CASE p_kind WHEN 'B' THEN p_object ELSE qv_batch_of(p_project, p_object) END) THEN
    RAISE EXCEPTION 'the task of ticket % over that went to another or back to its queue', p_ticket USING ERRCODE = 'QV009';
  END IF;
  IF p_kind IN ('B', 'D') AND NOT qv_caller_in(ARRAY['qv_operator', 'qv_setup', 'qv_administrator'])
     AND NOT qv_ticket_covers(p_ticket, p_project, p_kind, p_object) THEN
    RAISE EXCEPTION 'permission denied: no task of ticket % covers that', p_ticket USING ERRCODE = '42501';
  END IF;
  IF qv_caller_locks() >= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200) THEN
    RAISE EXCEPTION 'user % holds as many objects as a user may', session_user USING ERRCODE = '54000';
  END IF;
  IF NOT public.qv_try_object_lock(p_project, p_kind, p_object) THEN
    RETURN 'another station';
  END IF;
  IF p_kind = 'B' THEN
    holder := qv_other_holder(p_project, p_ticket, p_object, NULL);
  ELSIF p_kind = 'D' THEN
    holder := qv_other_holder(p_project, p_ticket, qv_batch_of(p_project, p_object), p_object);
  END IF;
  IF holder IS NOT NULL THEN
    RETURN holder;
  END IF;
  INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station)
    VALUES (p_project, p_kind, p_object, p_ticket, coalesce(p_station, ''))
    ON CONFLICT (project_id, kind, object_id) DO NOTHING;
  -- A write of the same station may have held it meanwhile: the station keeps it from now on.
  UPDATE qv_locks l SET kept = true WHERE l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind
    AND l.object_id = p_object AND NOT l.kept;
  SELECT CASE WHEN l.ticket_id = p_ticket THEN '' ELSE k.user_name || '@' || l.station END INTO holder
    FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND l.kind = p_kind AND l.object_id = p_object;
  RETURN coalesce(holder, '');
END $$;

-- As before (the twenty-fourth step), a batch whose task was taken from the ticket refused as the task's loss.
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
    IF NOT qv_ticket_covers(p_ticket, p_project, 'B', batch) AND qv_task_left(p_ticket, p_project, batch) THEN
      RAISE EXCEPTION 'the task of ticket % over batch % went to another or back to its queue', p_ticket, batch
        USING ERRCODE = 'QV009';
    END IF;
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

-- ---- Owners, rights and settings of what this step made

ALTER FUNCTION public.qv_bound_length(text, text, integer, text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_bound_bytes(bytea, bytea, bigint, text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_bound_project_values() OWNER TO qv_owner;
ALTER FUNCTION public.qv_length_rules(bigint) OWNER TO qv_project_owner;
ALTER FUNCTION public.qv_task_left(bigint, bigint, bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_bound_length(text, text, integer, text), public.qv_bound_bytes(bytea, bytea, bigint, text),
  public.qv_bound_project_values(), public.qv_length_rules(bigint), public.qv_task_left(bigint, bigint, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_task_left(bigint, bigint, bigint) TO qv_owner;
GRANT EXECUTE ON FUNCTION public.qv_length_rules(bigint) TO qv_project_owner;
-- The bounds' trigger runs as whoever writes the row.
GRANT EXECUTE ON FUNCTION public.qv_bound_length(text, text, integer, text), public.qv_bound_bytes(bytea, bytea, bigint, text),
  public.qv_bound_project_values()
  TO qv_owner, qv_project_owner, qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup,
     qv_worker;

-- The projects there are now get the bounds' trigger.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_length_rules(p);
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
