-- The server's schema, ninth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- One open task over a piece of work

-- A batch sent again while its task was still open (waiting at another stage, or held by another station) made a
-- second task over the same documents: the documents moved into the new one and the old one went on naming the
-- batch, so a station received it with nothing of it left and passed it on as done. A document now lies in at most
-- one open task: a new task takes only documents that no open task holds, and a batch all of whose documents lie in
-- open tasks gets no new task over it. The one exception is a station setting documents of the task it holds aside
-- at the exceptions stage: they leave that task for the new one. Checked under row locks on the batches and
-- documents, so that two stations sending the same batch at once make one task between them.

-- The open tasks whose documents a new task at the stage may not take from: every open task of the project but,
-- at the exceptions stage, those the caller's own live tickets hold.
CREATE FUNCTION public.qv_task_keeps_documents(p_task_id bigint, p_project bigint, p_stage integer) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM public.qv_tasks t WHERE t.id = p_task_id AND t.project_id = p_project AND t.finished_at IS NULL
      AND NOT (p_stage = 1000 AND EXISTS (SELECT 1 FROM public.qv_tickets k WHERE k.id = t.ticket_id
                                          AND k.user_name = session_user AND k.expires >= now())))
$$;

-- Refuses (QV006, the open task in the detail) a new task at the stage over batches that open tasks already cover
-- whole: an open task names the batch and no document of it is free of open tasks. The batches stay locked against
-- another station's new task until the caller's transaction ends.
CREATE FUNCTION public.qv_check_batches_free(p_project bigint, p_stage integer, p_batch_ids bigint[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  batch bigint;
  holder bigint;
  free boolean;
BEGIN
  IF cardinality(coalesce(p_batch_ids, '{}')) = 0 OR to_regclass(quote_ident(s) || '.qv_documents') IS NULL THEN
    RETURN;
  END IF;
  -- The schema's name is made from the project's key, never from its name.
  EXECUTE format('SELECT 1 FROM %I.qv_batches b WHERE b.id = ANY ($1) ORDER BY b.id FOR NO KEY UPDATE', s)
    USING p_batch_ids;
  FOREACH batch IN ARRAY p_batch_ids LOOP
    SELECT t.id INTO holder FROM public.qv_tasks t
      WHERE t.project_id = p_project AND batch = ANY (t.batch_ids)
        AND public.qv_task_keeps_documents(t.id, p_project, p_stage)
      ORDER BY t.id LIMIT 1;
    CONTINUE WHEN holder IS NULL;
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I.qv_documents d WHERE d.batch_id = $1 '
                   'AND NOT public.qv_task_keeps_documents(d.task_id, $2, $3))', s)
      INTO free USING batch, p_project, p_stage;
    IF NOT free THEN
      RAISE EXCEPTION 'batch % lies in open task % already', batch, holder
        USING ERRCODE = 'QV006', DETAIL = holder::text;
    END IF;
  END LOOP;
END $$;
ALTER FUNCTION public.qv_task_keeps_documents(bigint, bigint, integer) OWNER TO qv_owner;
ALTER FUNCTION public.qv_check_batches_free(bigint, integer, bigint[]) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_task_keeps_documents(bigint, bigint, integer),
  public.qv_check_batches_free(bigint, integer, bigint[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_task_keeps_documents(bigint, bigint, integer) TO qv_project_owner;
GRANT EXECUTE ON FUNCTION public.qv_check_batches_free(bigint, integer, bigint[]) TO qv_owner;

CREATE OR REPLACE FUNCTION public.qv_create_task(p_project bigint, p_stage integer, p_priority integer,
                                                 p_batch_ids bigint[], p_comment text, p_user bigint,
                                                 p_documents integer DEFAULT 0) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  IF p_stage = 1000 THEN
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator', 'qv_validator', 'qv_senior_corrector']);
  ELSE
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator']);
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  PERFORM qv_check_put_work(p_project, p_stage, 0, p_priority, p_batch_ids);
  IF coalesce(p_user, -1) <> -1
     AND NOT EXISTS (SELECT 1 FROM qv_queue_users(p_project, p_stage) u WHERE u.user_id = p_user) THEN
    RAISE EXCEPTION 'user % does not work the queue of stage %', p_user, p_stage USING ERRCODE = '22023';
  END IF;
  PERFORM qv_check_batches_free(p_project, p_stage, p_batch_ids);
  INSERT INTO qv_tasks (project_id, stage, priority, batch_ids, comment, assigned_user, document_count)
    VALUES (p_project, p_stage, greatest(p_priority, 0), coalesce(p_batch_ids, '{}'), coalesce(p_comment, ''),
            CASE WHEN coalesce(p_user, -1) = -1 THEN NULL ELSE p_user::oid END, greatest(coalesce(p_documents, 0), 0))
    RETURNING qv_tasks.id INTO id;
  RETURN id;
END $$;

CREATE OR REPLACE FUNCTION public.qv_mark_documents(p_project bigint, p_stage integer, p_task bigint, p_document_ids bigint[],
                                         p_batch_ids bigint[], p_from_task bigint DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  task public.qv_tasks;
  from_task public.qv_tasks;
  from_position integer;
  moved integer;
  holder bigint;
BEGIN
  PERFORM public.qv_require(public.qv_working_roles());
  IF NOT public.qv_at_work(p_project) THEN
    RAISE EXCEPTION '% holds no live ticket', session_user USING ERRCODE = 'QV002';
  END IF;
  IF to_regnamespace(s) IS NULL OR NOT EXISTS (SELECT 1 FROM public.qv_queues q WHERE q.project_id = p_project
                                                AND q.stage = p_stage) THEN
    RAISE EXCEPTION 'project % has no queue of stage %', p_project, p_stage USING ERRCODE = '23503';
  END IF;
  IF coalesce(p_task, 0) <> 0 THEN
    SELECT * INTO task FROM public.qv_tasks t WHERE t.id = p_task AND t.project_id = p_project AND t.stage = p_stage
      AND t.finished_at IS NULL;
    IF task.id IS NULL THEN
      RAISE EXCEPTION 'task % does not wait at stage %', p_task, p_stage USING ERRCODE = 'QV004';
    END IF;
    PERFORM public.qv_check_put_work(p_project, p_stage, 0, -1, task.batch_ids);
    IF p_from_task IS NOT NULL THEN
      -- Handed over by this caller's ticket in this transaction: finished, completed by a ticket of the caller.
      SELECT t.* INTO from_task FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.completed_by
        WHERE t.id = p_from_task AND t.project_id = p_project AND k.user_name = session_user AND k.expires >= now();
      IF from_task.id IS NULL THEN
        RAISE EXCEPTION 'task % is not held by ticket %', p_from_task, NULL USING ERRCODE = 'QV003';
      END IF;
      EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = $2 WHERE d.task_id = $3 '
                     'AND d.batch_id = ANY ($4)', s)
        USING p_stage, p_task, p_from_task, task.batch_ids;
      GET DIAGNOSTICS moved = ROW_COUNT;
      RETURN moved;
    END IF;
    -- A task made in this transaction takes no document another open task holds (locked against another station's
    -- send meanwhile); documents joining an exception task that waits are the exception roles' to move.
    IF task.created_at = now() THEN
      EXECUTE format('SELECT min(d.task_id) FROM (SELECT d.task_id FROM %I.qv_documents d WHERE d.id = ANY ($1) '
                     'ORDER BY d.id FOR NO KEY UPDATE) d '
                     'WHERE d.task_id <> $2 AND public.qv_task_keeps_documents(d.task_id, $3, $4)', s)
        INTO holder USING p_document_ids, p_task, p_project, p_stage;
      IF holder IS NOT NULL THEN
        RAISE EXCEPTION 'a document lies in open task % already', holder USING ERRCODE = 'QV006',
          DETAIL = holder::text;
      END IF;
    END IF;
    EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = $2 FROM unnest($3::bigint[], $4::bigint[]) '
                   'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id AND d.batch_id = ANY ($5)', s)
      USING p_stage, p_task, p_document_ids, p_batch_ids, task.batch_ids;
    GET DIAGNOSTICS moved = ROW_COUNT;
    RETURN moved;
  END IF;
  EXECUTE format('SELECT coalesce(max(q.position), 0) FROM %I.qv_documents d JOIN public.qv_queues q '
                 'ON q.project_id = $1 AND q.stage = d.stage WHERE d.id = ANY ($2)', s)
    INTO from_position USING p_project, p_document_ids;
  PERFORM public.qv_check_put_work(p_project, p_stage, from_position, -1, p_batch_ids);
  EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = 0 FROM unnest($2::bigint[], $3::bigint[]) '
                 'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id '
                 'AND public.qv_may_write($4, d.batch_id, d.id)', s)
    USING p_stage, p_document_ids, p_batch_ids, p_project;
  GET DIAGNOSTICS moved = ROW_COUNT;
  RETURN moved;
END $$;


-- ---- Stored secrets only for the roles that use them

-- Every login read every import profile of every project, and with it the passwords stored for fetching documents.
CREATE OR REPLACE FUNCTION public.qv_content_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  p text := p_project::text;
  working constant text := 'qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup';
  r record;
  batch_of_document constant text := '(SELECT d.batch_id FROM %1$I.qv_documents d WHERE d.id = %2$s)';
  document_of_page constant text := '(SELECT g.document_id FROM %1$I.qv_pages g WHERE g.id = %2$s)';
  rule text;
  old_rules constant text[] := ARRAY['qv_content_read', 'qv_content_setup', 'qv_content_add', 'qv_content_change',
                                     'qv_content_delete', 'qv_content_write'];
  name text;
BEGIN
  -- table, the row's batch, the row's document (SQL over the row's columns).
  FOR r IN SELECT * FROM (VALUES
      ('qv_batches', 'id', 'NULL::bigint'),
      ('qv_documents', 'batch_id', 'id'),
      ('qv_pages', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_field_values', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_document_nodes', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_rule_errors', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_hot_folder_files', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_registration', format('coalesce(batch_id, %s)', format(batch_of_document, s, 'document_id')),
       'document_id'),
      ('qv_page_tables', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id')),
      ('qv_page_registrations', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id')),
      ('qv_page_block_regions', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id'))) AS t(name, batch, document)
  LOOP
    CONTINUE WHEN to_regclass(quote_ident(s) || '.' || r.name) IS NULL;
    EXECUTE format('ALTER TABLE %I.%I ENABLE ROW LEVEL SECURITY', s, r.name);
    FOREACH name IN ARRAY old_rules LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.%I', name, s, r.name);
    END LOOP;
    rule := format('public.qv_may_write(%s, %s, %s)', p, r.batch, r.document);
    EXECUTE format('CREATE POLICY qv_content_read ON %I.%I FOR SELECT USING (true)', s, r.name);
    IF r.name = 'qv_batches' THEN
      EXECUTE format('CREATE POLICY qv_content_add ON %I.%I FOR INSERT TO qv_administrator, qv_setup, qv_operator '
                     'WITH CHECK (public.qv_at_work(%s))', s, r.name, p);
    ELSE
      EXECUTE format('CREATE POLICY qv_content_add ON %I.%I FOR INSERT TO %s WITH CHECK (%s)', s, r.name, working, rule);
    END IF;
    EXECUTE format('CREATE POLICY qv_content_change ON %I.%I FOR UPDATE TO %s USING (%s) WITH CHECK (%s)',
                   s, r.name, working, rule, rule);
    EXECUTE format('CREATE POLICY qv_content_delete ON %I.%I FOR DELETE TO %s USING (%s)', s, r.name, working, rule);
  END LOOP;
  IF to_regclass(quote_ident(s) || '.qv_images') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_images ENABLE ROW LEVEL SECURITY', s);
    FOREACH name IN ARRAY old_rules LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.qv_images', name, s);
    END LOOP;
    rule := format('public.qv_at_work(%2$s) AND NOT EXISTS (SELECT 1 FROM %1$I.qv_pages g '
                   'JOIN %1$I.qv_documents d ON d.id = g.document_id '
                   'WHERE (g.image_id = qv_images.id OR g.registration_image_id = qv_images.id) '
                   'AND NOT public.qv_may_write(%2$s, d.batch_id, d.id))', s, p);
    EXECUTE format('CREATE POLICY qv_content_read ON %I.qv_images FOR SELECT USING (true)', s);
    EXECUTE format('CREATE POLICY qv_content_add ON %I.qv_images FOR INSERT TO %s WITH CHECK (public.qv_at_work(%s))',
                   s, working, p);
    EXECUTE format('CREATE POLICY qv_content_change ON %I.qv_images FOR UPDATE TO %s USING (%s) WITH CHECK (%s)',
                   s, working, rule, rule);
    EXECUTE format('CREATE POLICY qv_content_delete ON %I.qv_images FOR DELETE TO %s USING (%s)', s, working, rule);
  END IF;
  FOREACH name IN ARRAY ARRAY['qv_batches', 'qv_documents'] LOOP
    CONTINUE WHEN to_regclass(quote_ident(s) || '.' || name) IS NULL;
    EXECUTE format('DROP TRIGGER IF EXISTS qv_workflow ON %I.%I', s, name);
    EXECUTE format('CREATE TRIGGER qv_workflow BEFORE INSERT OR UPDATE ON %I.%I FOR EACH ROW '
                   'EXECUTE FUNCTION public.qv_guard_workflow()', s, name);
  END LOOP;
  -- Secrets go only to the roles that use them: the project's password (its hash) to the set-up users and
  -- administrators who ask for it and set it.
  IF to_regclass(quote_ident(s) || '.qv_meta') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_meta ENABLE ROW LEVEL SECURITY', s);
    FOREACH name IN ARRAY ARRAY['qv_meta_read', 'qv_meta_setup'] LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.qv_meta', name, s);
    END LOOP;
    EXECUTE format('CREATE POLICY qv_meta_read ON %I.qv_meta FOR SELECT USING (key <> ''password'')', s);
    EXECUTE format('CREATE POLICY qv_meta_setup ON %I.qv_meta TO qv_administrator, qv_setup USING (true) '
                   'WITH CHECK (true)', s);
  END IF;
  -- An import profile keeps the passwords of the places it fetches from (an FTP account): read and kept only by the
  -- roles that import and keep profiles (operators, set-up users, administrators).
  IF to_regclass(quote_ident(s) || '.qv_import_profiles') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_import_profiles ENABLE ROW LEVEL SECURITY', s);
    EXECUTE format('DROP POLICY IF EXISTS qv_profiles_use ON %I.qv_import_profiles', s);
    EXECUTE format('CREATE POLICY qv_profiles_use ON %I.qv_import_profiles TO qv_administrator, qv_operator, qv_setup '
                   'USING (true) WITH CHECK (true)', s);
  END IF;
  -- What recognition learns of a definition's pages is kept by whoever is at work in the project.
  IF to_regclass(quote_ident(s) || '.qv_template_fingerprints') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_template_fingerprints ENABLE ROW LEVEL SECURITY', s);
    FOREACH name IN ARRAY old_rules LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.qv_template_fingerprints', name, s);
    END LOOP;
    EXECUTE format('CREATE POLICY qv_content_read ON %I.qv_template_fingerprints FOR SELECT USING (true)', s);
    EXECUTE format('CREATE POLICY qv_content_write ON %I.qv_template_fingerprints TO %s '
                   'USING (public.qv_at_work(%s)) WITH CHECK (public.qv_at_work(%s))', s, working, p, p);
  END IF;
END $$;


-- The projects there are now get the rule.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_content_rules(p);
  END LOOP;
END $$;

-- ---- The exceptions queue beside the workflow

-- The exceptions queue stands beside the workflow wherever its position puts it (as the reach of a login's work
-- already took it): a completed task goes on to the next stage of the workflow, never into the exceptions queue, and
-- the last stage's completion finishes it. A project whose exceptions queue came last, as an administrator sets one
-- up, handed every batch it finished to the senior correctors as an exception.
CREATE OR REPLACE FUNCTION public.qv_complete_task(p_task bigint, p_ticket bigint) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  task public.qv_tasks;
  next_stage integer;
BEGIN
  IF EXISTS (SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.completed_by
             WHERE t.id = p_task AND t.completed_by = p_ticket AND k.user_name = session_user
               AND t.ticket_id IS DISTINCT FROM p_ticket) THEN
    RETURN;
  END IF;
  task := public.qv_held_task(p_task, p_ticket);
  SELECT q2.stage INTO next_stage FROM public.qv_queues q1
    JOIN public.qv_queues q2 ON q2.project_id = q1.project_id AND q2.position > q1.position AND q2.stage <> 1000
    WHERE q1.project_id = task.project_id AND q1.stage = task.stage ORDER BY q2.position, q2.stage LIMIT 1;
  UPDATE public.qv_tasks SET ticket_id = NULL, taken_at = NULL, completed_by = p_ticket,
      stage = coalesce(next_stage, stage), finished_at = CASE WHEN next_stage IS NULL THEN now() END
    WHERE id = p_task;
END $$;

-- ---- Locks only on what the caller's work covers

-- A login with no task at all still held batches and documents of every project it works in, up to the bound, and
-- the definitions beside them: other stations were told "being changed elsewhere" for as long as it renewed its
-- ticket. The stations that work only through tasks (verification, validation, exceptions) now hold a batch or a
-- document only while a task their ticket holds covers its batch; definitions are held only by the set-up users and
-- administrators who edit them. Operators, set-up users and administrators make and fill batches outside tasks and
-- hold them as before, within the bound.

-- Whether an open task the ticket holds covers the batch, or the document's batch, of the project.
CREATE FUNCTION public.qv_ticket_covers(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint)
RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  batch bigint := p_object;
BEGIN
  IF p_kind = 'D' THEN
    IF to_regclass(quote_ident('qv_project_' || p_project) || '.qv_documents') IS NULL THEN
      RETURN false;
    END IF;
    -- The schema's name is made from the project's key, never from its name.
    EXECUTE format('SELECT d.batch_id FROM %I.qv_documents d WHERE d.id = $1', 'qv_project_' || p_project)
      INTO batch USING p_object;
  ELSIF p_kind <> 'B' THEN
    RETURN false;
  END IF;
  RETURN batch IS NOT NULL AND EXISTS (
    SELECT 1 FROM public.qv_tasks t WHERE t.ticket_id = p_ticket AND t.project_id = p_project
      AND t.finished_at IS NULL AND batch = ANY (t.batch_ids));
END $$;
ALTER FUNCTION public.qv_ticket_covers(bigint, bigint, "char", bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_ticket_covers(bigint, bigint, "char", bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_ticket_covers(bigint, bigint, "char", bigint) TO qv_owner;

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
  IF p_kind = 'T' AND NOT qv_caller_in(ARRAY['qv_setup', 'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % does not edit definitions', session_user USING ERRCODE = '42501';
  END IF;
  IF p_kind IN ('B', 'D') AND NOT qv_caller_in(ARRAY['qv_operator', 'qv_setup', 'qv_administrator'])
     AND NOT qv_ticket_covers(p_ticket, p_project, p_kind, p_object) THEN
    RAISE EXCEPTION 'permission denied: no task of ticket % covers that', p_ticket USING ERRCODE = '42501';
  END IF;
  SELECT count(*) INTO held FROM qv_locks l WHERE l.ticket_id = p_ticket;
  IF held >= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200) THEN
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

-- Program functions run under their own settings (made again above, they lost them).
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
